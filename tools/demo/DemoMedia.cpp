/*
 * Draws the demo's figures, formulas and portraits and computes its sounds, so no picture or sound
 * files have to be loaded. The drawing functions paint on a QImage and return it; png() turns such
 * an image into bytes, while toneWav() gives the bytes of a finished sound file. Nothing is kept
 * between calls, but drawing text needs a running QGuiApplication.
 */
#include "tools/demo/DemoMedia.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cmath>

namespace DemoMedia {
namespace {

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QFont labelFont(int pixels, bool italic = false)
{
    QFont font(QStringLiteral("Noto Serif CJK SC"));
    font.setPixelSize(pixels);
    font.setItalic(italic);
    return font;
}

QImage triangle()
{
    QImage image = blank(260, 180);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    const QPointF a(40, 150), b(220, 150), c(150, 30);
    p.drawPolygon(QPolygonF{a, b, c});
    p.setFont(labelFont(18, true));
    p.drawText(QPointF(20, 170), QStringLiteral("A"));
    p.drawText(QPointF(228, 170), QStringLiteral("B"));
    p.drawText(QPointF(145, 22), QStringLiteral("C"));
    p.setPen(QPen(Qt::darkRed, 1.5));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. At A
    // the arc starts on the side towards B and sweeps 50 * 16 * 0.9 = 720 units, or 45°; at B it
    // starts at 180° and runs clockwise, hence the minus sign. The factor 0.9 ends both arcs just
    // short of the slanted sides.
    p.drawArc(QRectF(a.x() - 25, a.y() - 25, 50, 50), 0, int(50 * 16 * 0.9));
    p.drawArc(QRectF(b.x() - 25, b.y() - 25, 50, 50), 180 * 16, -int(60 * 16 * 0.9));
    p.setFont(labelFont(14));
    p.drawText(QPointF(70, 142), QStringLiteral("50°"));
    p.drawText(QPointF(168, 142), QStringLiteral("60°"));
    return image;
}

// The radius of 14 is part of the wiring: circuit() ends its wires 14 to either side of a lamp's
// centre, at 186 and 214 for the lamp at 200. Change both together.
void lamp(QPainter& p, QPointF centre, const QString& name)
{
    p.setBrush(QColor(255, 240, 160));
    p.drawEllipse(centre, 14, 14);
    p.setBrush(Qt::NoBrush);
    p.drawLine(centre + QPointF(-10, -10), centre + QPointF(10, 10));
    p.drawLine(centre + QPointF(-10, 10), centre + QPointF(10, -10));
    p.drawText(centre + QPointF(-8, 34), name);
}

QImage circuit()
{
    QImage image = blank(300, 190);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setFont(labelFont(15, true));
    // The loop: battery on the left, switch at the top, two lamps at the bottom.
    p.drawLine(QPointF(40, 40), QPointF(120, 40));
    p.drawLine(QPointF(120, 40), QPointF(155, 22)); // the open blade of switch S
    p.drawLine(QPointF(160, 40), QPointF(260, 40));
    p.drawText(QPointF(132, 18), QStringLiteral("S"));
    p.drawLine(QPointF(260, 40), QPointF(260, 150));
    p.drawLine(QPointF(260, 150), QPointF(214, 150));
    lamp(p, QPointF(200, 150), QStringLiteral("L₂"));
    p.drawLine(QPointF(186, 150), QPointF(124, 150));
    lamp(p, QPointF(110, 150), QStringLiteral("L₁"));
    p.drawLine(QPointF(96, 150), QPointF(40, 150));
    p.drawLine(QPointF(40, 150), QPointF(40, 104));
    p.drawLine(QPointF(40, 76), QPointF(40, 40));
    p.drawLine(QPointF(22, 96), QPointF(58, 96)); // the battery's long plate
    p.setPen(QPen(Qt::black, 5));
    p.drawLine(QPointF(30, 84), QPointF(50, 84)); // and its short plate
    return image;
}

} // namespace

QStringList figureNames()
{
    return {QStringLiteral("三角形"), QStringLiteral("电路")};
}

QImage figure(const QString& name)
{
    if (name == QStringLiteral("三角形"))
        return triangle();
    if (name == QStringLiteral("电路"))
        return circuit();
    return {};
}

QImage formula(const QString& text)
{
    const QFont font = labelFont(26, true);
    const QFontMetrics metrics(font);
    // The picture is sized from the text, with 12 pixels free at the left and right and 8 above
    // and below. drawText() takes the baseline, so the ascent is added to the upper margin.
    QImage image = blank(metrics.horizontalAdvance(text) + 24, metrics.height() + 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(QColor(20, 20, 90));
    p.drawText(QPointF(12, 8 + metrics.ascent()), text);
    return image;
}

QImage photo(const QString& name, int seed)
{
    QImage image(120, 160, QImage::Format_RGB32);
    // Steps of 47 degrees give neighbouring seeds clearly different hues: 0, 47, 94, and seed 8
    // wraps round to 16. The seed must not be negative, or the hue leaves its range.
    const QColor background = QColor::fromHsv((seed * 47) % 360, 60, 230);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background.darker(150));
    p.drawEllipse(QPointF(60, 62), 30, 34);             // head
    // Reaches down to 174 on a card 160 high, so the lower round corners are cut off.
    p.drawRoundedRect(QRectF(18, 104, 84, 70), 30, 30); // shoulders
    p.setPen(Qt::white);
    p.setFont(labelFont(30));
    p.drawText(QRectF(30, 32, 60, 60), Qt::AlignCenter, name.left(1));
    return image;
}

// A null image cannot be saved and gives empty bytes.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray toneWav(const QList<int>& frequencies)
{
    constexpr int rate = 8000;
    // At 8000 samples a second a tone has 3200 samples, a gap 1200 and a fade 160, which is 20 ms.
    constexpr int toneSamples = rate * 4 / 10;
    constexpr int gapSamples = rate * 15 / 100;
    constexpr int fadeSamples = rate / 50;
    QByteArray samples;
    const auto append16 = [&samples](qint16 value) {
        char le[2];
        qToLittleEndian(value, le);
        samples.append(le, 2);
    };
    for (int t = 0; t < frequencies.size(); ++t) {
        for (int i = 0; i < toneSamples; ++i) {
            // The distance to the nearer end of the tone sets the loudness: 0 at the first and
            // last sample, 0.5 at sample 80, full from 160 on. An abrupt start or stop would be
            // heard as a click.
            const double fade =
                std::min(1.0, double(std::min(i, toneSamples - 1 - i)) / fadeSamples);
            const double value = std::sin(2 * M_PI * frequencies.at(t) * i / rate);
            // The peak of 12000 stays well inside the 16-bit range of 32767.
            append16(qint16(std::lround(value * fade * 12000)));
        }
        if (t + 1 < frequencies.size())
            for (int i = 0; i < gapSamples; ++i)
                append16(0);
    }

    QByteArray wav;
    const auto append32 = [&wav](quint32 value) {
        char le[4];
        qToLittleEndian(value, le);
        wav.append(le, 4);
    };
    const auto appendShort = [&wav](quint16 value) {
        char le[2];
        qToLittleEndian(value, le);
        wav.append(le, 2);
    };
    wav.append("RIFF", 4);
    // This size counts what follows it: 4 bytes of "WAVE", 24 of format chunk, 8 of data header,
    // then the samples. Two tones make 7600 samples or 15200 bytes, so 15236 is written.
    append32(quint32(36 + samples.size()));
    wav.append("WAVEfmt ", 8);
    append32(16);       // size of the format chunk
    appendShort(1);     // PCM
    appendShort(1);     // mono
    append32(rate);     // samples per second
    append32(rate * 2); // bytes per second
    appendShort(2);     // bytes per sample frame
    appendShort(16);    // bits per sample
    wav.append("data", 4);
    append32(quint32(samples.size()));
    wav.append(samples);
    return wav;
}

} // namespace DemoMedia
