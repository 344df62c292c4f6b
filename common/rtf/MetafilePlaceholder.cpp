// Stand-in for the metafile player until it is built: every metafile shows
// as a grey box with a border at its display size, so documents keep their
// layout. Remove this file when MetafilePlayer.cpp arrives.
#include "MetafilePlayer.h"

#include <QPainter>

namespace MetafilePlayer {

QImage render(const QByteArray& data, Format format, QSize displaySize)
{
    Q_UNUSED(data)
    Q_UNUSED(format)
    QSize size = displaySize.isValid() && !displaySize.isEmpty() ? displaySize : QSize(64, 64);
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xd0, 0xd0, 0xd0));
    QPainter painter(&image);
    painter.setPen(QColor(0x60, 0x60, 0x60));
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return image;
}

QSize naturalSize(const QByteArray& data, Format format)
{
    Q_UNUSED(data)
    Q_UNUSED(format)
    return QSize();
}

} // namespace MetafilePlayer
