// Prints the size of the picture on the X clipboard of $DISPLAY as
// "WIDTHxHEIGHT", or "none": the end-to-end test's look at what another
// program copied.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTextStream>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QTextStream out(stdout);
    if (data && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        out << image.width() << 'x' << image.height() << Qt::endl;
    } else {
        out << "none" << Qt::endl;
    }
    return 0;
}
