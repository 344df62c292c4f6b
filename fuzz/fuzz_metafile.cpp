// libFuzzer target: the metafile player on arbitrary bytes, read as a 16-bit
// and as an enhanced metafile. Seeds: tests/metafile/fixtures.
#include "common/rtf/MetafilePlayer.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    static int argc = 1;
    static char name[] = "fuzz_metafile";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto format : {MetafilePlayer::Format::Wmf, MetafilePlayer::Format::Emf}) {
        const QSize natural = MetafilePlayer::naturalSize(bytes, format);
        if (MetafilePlayer::render(bytes, format, QSize(160, 120)).isNull())
            std::abort();
        // The picture's own size too, while it stays small enough to keep
        // the runs fast.
        if (natural.isValid() && natural.width() <= 512 && natural.height() <= 512 &&
            MetafilePlayer::render(bytes, format, QSize()).size() != natural)
            std::abort();
    }
    return 0;
}
