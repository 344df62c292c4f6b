#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class QPainter;

// Plays enhanced (32-bit) Windows metafiles onto a QPainter.
namespace EmfPlayer {

struct Frame
{
    bool valid = false;
    QRectF deviceFrame; // the picture in the reference device's pixels
    QSizeF naturalSize; // in pixels at 96 dpi
    QSizeF pixelsPerMm; // of the reference device
};

// Reads the header record: the picture frame and the reference device.
Frame frame(const QByteArray& data);

// Draws the records onto `painter`, the frame filling `imageSize`.
void play(const QByteArray& data, const Frame& frame, QPainter& painter, QSize imageSize);

} // namespace EmfPlayer
