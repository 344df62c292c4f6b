#pragma once

#include <QPoint>
#include <QPointF>

// Where the browser shows its picture inside the clipping frame: the
// picture's top and left in twips (1/1440 inch), moved by the move commands
// and by dragging. A drag moves the picture once, when the button is
// released, by the distance between press and release.
class PicturePlacement
{
public:
    static constexpr int Step = 10; // twips per move command
    static constexpr int TwipsPerInch = 1440;

    int top() const { return m_top; }
    int left() const { return m_left; }

    void moveUp() { m_top -= Step; }
    void moveDown() { m_top += Step; }
    void moveLeft() { m_left -= Step; }
    void moveRight() { m_left += Step; }
    void reset() { m_top = m_left = 0; }

    // The pointer's position within the picture, in pixels of a screen of
    // that many dots per inch.
    void press(QPointF pixels, qreal dpiX, qreal dpiY);
    void release(QPointF pixels, qreal dpiX, qreal dpiY);
    bool isDragging() const { return m_dragging; }

    // The offset in pixels of such a screen.
    QPoint pixels(qreal dpiX, qreal dpiY) const;

private:
    static QPoint toTwips(QPointF pixels, qreal dpiX, qreal dpiY);

    int m_top = 0;
    int m_left = 0;
    bool m_dragging = false;
    QPoint m_pressed; // twips
};
