/*
 * Keeps the picture's offset in twips and converts to pixels only at the edges, so the stored
 * place does not depend on the screen.
 */
#include "examadmin/questionbank/PicturePlacement.h"

#include <cmath>

QPoint PicturePlacement::toTwips(QPointF pixels, qreal dpiX, qreal dpiY)
{
    // At 96 dots per inch, 10 pixels give 10 * 1440 / 96 = 150 twips.
    return QPoint(int(std::lround(pixels.x() * TwipsPerInch / dpiX)),
                  int(std::lround(pixels.y() * TwipsPerInch / dpiY)));
}

void PicturePlacement::press(QPointF pixels, qreal dpiX, qreal dpiY)
{
    m_pressed = toTwips(pixels, dpiX, dpiY);
    m_dragging = true;
}

void PicturePlacement::release(QPointF pixels, qreal dpiX, qreal dpiY)
{
    // A release without a press has no starting point to measure from.
    if (!m_dragging)
        return;
    m_dragging = false;
    const QPoint released = toTwips(pixels, dpiX, dpiY);
    m_left += released.x() - m_pressed.x();
    m_top += released.y() - m_pressed.y();
}

QPoint PicturePlacement::pixels(qreal dpiX, qreal dpiY) const
{
    return QPoint(int(std::lround(m_left * dpiX / TwipsPerInch)),
                  int(std::lround(m_top * dpiY / TwipsPerInch)));
}
