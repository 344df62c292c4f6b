// Feeds arbitrary bytes to the RTF reader, then writes what it read and
// reads that again: neither may crash, hang or grow without bound.
#include "common/rtf/RtfReader.h"
#include "common/rtf/RtfWriter.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument doc;
    if (!RtfReader::read(input, &doc))
        return 0;
    const QByteArray written = RtfWriter::write(&doc);
    QTextDocument again;
    if (!RtfReader::read(written, &again))
        std::abort(); // our own output must always be RTF
    return 0;
}
