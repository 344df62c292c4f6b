#pragma once

#include <QByteArray>
#include <QPointF>
#include <QSize>
#include <QSizeF>

class QPainter;

// Plays 16-bit Windows metafiles (with or without the 22-byte placeable
// header) onto a QPainter.
namespace WmfPlayer {

struct Frame
{
    bool valid = false;
    QPointF windowOrg; // the logical rectangle that fills the picture
    QSizeF windowExt;
    QSizeF naturalSize; // in pixels at 96 dpi
    int mapMode = 1;
    qsizetype recordsStart = 0;
};

// Reads the headers and the records that set up the window. A file without
// placeable header and without window extent is measured by playing it once.
Frame frame(const QByteArray& data);

// Draws the records onto `painter`, the frame filling `imageSize`.
void play(const QByteArray& data, const Frame& frame, QPainter& painter, QSize imageSize);

} // namespace WmfPlayer
