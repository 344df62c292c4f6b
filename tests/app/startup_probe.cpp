// A program that starts through the same routine as examadmin and examdesk,
// for tests that need real processes. Messages go to standard output.
//   startup_probe <program name> <database folder> <mode>
// mode "wait": the first window stays until the file <database folder>/stop
//              appears; "dberror": the same, and the first window runs a
//              faulty statement from a timer once shown; "refuse": the
//              sign-in fails; "report": prints the database mode, the
//              connection text and the clock reading, then ends. The program
//              name "examadmin" starts as the management program.
// The environment may set EXAM_PROBE_CLOCK_OFFSET (seconds the machine's own
// clock is off) and EXAM_PROBE_NETWORK_FS=1 (the folder counts as a network
// file system).
#include "common/app/ExamApplication.h"
#include "common/app/ProcessValues.h"
#include "common/app/Startup.h"
#include "common/db/Database.h"
#include "common/util/Clock.h"
#include "common/util/FileSystemKind.h"
#include "common/util/Messages.h"

#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class PrintingMessages : public Messages::Backend
{
public:
    void show(const QString& text, const QString& title, Messages::Icon) override
    {
        std::printf("MESSAGE[%s]: %s\n", qPrintable(title), qPrintable(text));
        std::fflush(stdout);
    }
    bool ask(const QString& text, const QString& title) override
    {
        show(text, title, Messages::Icon::Question);
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    ExamApplication app(argc, argv);
    if (argc != 4)
        return 2;
    Messages::setBackend(std::make_unique<PrintingMessages>());
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString mode = QString::fromLocal8Bit(argv[3]);

    Clock::setLocalClockOffset(qEnvironmentVariableIntValue("EXAM_PROBE_CLOCK_OFFSET"));
    if (qEnvironmentVariable("EXAM_PROBE_NETWORK_FS") == QLatin1String("1"))
        FileSystemKind::assumeForTests(true);

    StartupConfig config;
    config.programName = QString::fromLocal8Bit(argv[1]);
    config.programTitle = QStringLiteral("探针");
    config.versionText = QStringLiteral("版本0");
    config.databaseFolder = folder;
    config.managementProgram = config.programName == QLatin1String("examadmin");
    config.createFirstWindow = [&]() -> QWidget* {
        if (mode == QLatin1String("refuse"))
            return nullptr;
        if (mode == QLatin1String("report")) {
            std::printf("MODE=%s\nCONNECTION=%s\nCLOCK=%lld\n",
                        qPrintable(ProcessValues::DatabaseMode),
                        qPrintable(ProcessValues::ConnectionString), Clock::secondsSinceEpoch());
            std::fflush(stdout);
            return nullptr;
        }
        auto* window = new QWidget;
        std::printf("READY\n");
        std::fflush(stdout);
        if (mode == QLatin1String("dberror")) {
            QTimer::singleShot(50, window, [] {
                Db::exec(QStringLiteral("update nosuchtable set x = 1"));
                std::printf("NOT REACHED\n");
            });
            QTimer::singleShot(150, window, [] {
                std::printf("STILL RUNNING\n");
                std::fflush(stdout);
            });
        }
        auto* timer = new QTimer(window);
        QObject::connect(timer, &QTimer::timeout, [folder] {
            if (QFileInfo::exists(folder + QStringLiteral("/stop")))
                QCoreApplication::quit();
        });
        timer->start(50);
        return window;
    };
    return runProgram(app, config);
}
