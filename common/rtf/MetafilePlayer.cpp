#include "MetafilePlayer.h"

#include "EmfPlayer.h"
#include "MetafileDib.h"
#include "WmfPlayer.h"

#include <QPainter>

namespace MetafilePlayer {

namespace {

// The size of a placeholder when neither the caller nor the data gives one.
constexpr QSize unknownSize(64, 64);

// Either player's frame, whichever format the data turns out to have: RTF
// writers sometimes label an enhanced metafile as a 16-bit one and back.
struct Picture
{
    Format format = Format::Wmf;
    WmfPlayer::Frame wmf;
    EmfPlayer::Frame emf;
    bool valid() const { return format == Format::Wmf ? wmf.valid : emf.valid; }
    QSizeF naturalSize() const { return format == Format::Wmf ? wmf.naturalSize : emf.naturalSize; }
};

Picture inspect(const QByteArray& data, Format format)
{
    Picture picture;
    for (const Format candidate : {format, format == Format::Wmf ? Format::Emf : Format::Wmf}) {
        picture.format = candidate;
        if (candidate == Format::Wmf)
            picture.wmf = WmfPlayer::frame(data);
        else
            picture.emf = EmfPlayer::frame(data);
        if (picture.valid())
            return picture;
    }
    picture.format = format;
    return picture;
}

QSize pixelSize(QSizeF size)
{
    return QSize(qMax(1, qRound(qMin<qreal>(size.width(), 1e6))),
                 qMax(1, qRound(qMin<qreal>(size.height(), 1e6))));
}

// Sizes past the image limit shrink, keeping their proportions.
QSize capped(QSize size)
{
    const int side = MetafileDib::maxSide;
    if (size.width() <= side && size.height() <= side)
        return size;
    return size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// A light grey box with a frame and a cross, so a picture that could not be
// read still shows where it stands.
QImage placeholder(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    painter.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
    painter.drawLine(QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1));
    painter.drawLine(QPoint(size.width() - 1, 0), QPoint(0, size.height() - 1));
    return image;
}

} // namespace

QImage render(const QByteArray& data, Format format, QSize displaySize)
{
    const Picture picture = inspect(data, format);
    QSize size = displaySize;
    if (size.width() <= 0 || size.height() <= 0)
        size = picture.valid() ? pixelSize(picture.naturalSize()) : unknownSize;
    size = capped(size);
    if (!picture.valid())
        return placeholder(size);

    // A white sheet, as the picture would lie on a page.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (picture.format == Format::Wmf)
        WmfPlayer::play(data, picture.wmf, painter, size);
    else
        EmfPlayer::play(data, picture.emf, painter, size);
    painter.end();
    return image;
}

QSize naturalSize(const QByteArray& data, Format format)
{
    const Picture picture = inspect(data, format);
    return picture.valid() ? pixelSize(picture.naturalSize()) : QSize();
}

} // namespace MetafilePlayer
