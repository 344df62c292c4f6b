#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// The pictures and sounds of the demo school, drawn and written here.
namespace DemoMedia {

// The figure names a question may ask for.
QStringList figureNames();

// A drawn figure ("三角形": a triangle with its angles, "电路": a circuit of a
// battery, a switch and two lamps in series); a null image for an unknown name.
QImage figure(const QString& name);

// A formula set in a serif italic face, as a picture.
QImage formula(const QString& text);

// A student's photo: a portrait card with the first character of the name.
QImage photo(const QString& name, int seed);

// PNG bytes of an image.
QByteArray png(const QImage& image);

// A WAV file (PCM, 16-bit, mono, 8000 Hz): each tone 0.4 s with a soft start
// and end, 0.15 s of silence between tones.
QByteArray toneWav(const QList<int>& frequencies);

} // namespace DemoMedia
