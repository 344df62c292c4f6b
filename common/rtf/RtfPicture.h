#pragma once

#include "RtfImage.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>

namespace Rtf {

// What the control words of one \pict group said about its picture.
struct PictureInfo
{
    enum Type { Unknown, Png, Jpeg, Dib, Wbitmap, Wmf, Emf, Unsupported };
    Type type = Unknown;
    int picw = 0;
    int pich = 0;
    int goalw = 0; // twips
    int goalh = 0;
    int scalex = 100; // percent
    int scaley = 100;
    int bitsPixel = 1;
    int planes = 1;
    int widthBytes = 0;
};

struct DecodedPicture
{
    QImage image;       // never null: an unreadable picture gives a placeholder
    QSizeF displaySize; // pixels at 96 dpi
    QByteArray original;
    RtfImage::Kind kind = RtfImage::None;
};

// Turns picture data into images, within a budget of decoded pixels for the
// whole document, so a file full of huge declared pictures stays small.
class PictureDecoder
{
public:
    static constexpr int MaxSide = 4096;                       // display pixels
    static constexpr qint64 MaxPixelsPerPicture = 16'777'216;  // 4096 x 4096, 64 MB
    static constexpr qint64 MaxPixelsPerDocument = 33'554'432; // 128 MB

    DecodedPicture decode(const PictureInfo& info, const QByteArray& data);

private:
    bool takeBudget(qint64 pixels);
    QImage readEncoded(const QByteArray& data, const char* format);
    QImage readDib(const QByteArray& data);
    QImage readWbitmap(const PictureInfo& info, const QByteArray& data);

    qint64 m_pixelsLeft = MaxPixelsPerDocument;
};

// A grey box with a border and a cross that stands for a picture that cannot
// be shown.
QImage placeholderImage();

} // namespace Rtf
