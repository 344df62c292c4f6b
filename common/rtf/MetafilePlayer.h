#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
namespace MetafilePlayer {
enum class Format { Wmf, Emf };
// The picture drawn at the given display size in pixels (a null size: the
// picture's own size). Never a null image: a picture that cannot be read
// gives a visible placeholder of that size.
QImage render(const QByteArray& data, Format format, QSize displaySize);
// The picture's own size in pixels at 96 dpi, or an invalid size.
QSize naturalSize(const QByteArray& data, Format format);
} // namespace MetafilePlayer
