#include "common/app/ExamApplication.h"
#include "common/app/Startup.h"
#include "common/db/ServerCopy.h"
#include "examadmin/shell/AdminProgram.h"
#include "examadmin/shell/mainform.h"

#include <QCoreApplication>

#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    // Moving an installation to a server: a command without windows.
    if (argc == 2 && std::strcmp(argv[1], "--copy-to-server") == 0) {
        QCoreApplication command(argc, argv);
        return ServerCopy::runCommand(QCoreApplication::applicationDirPath());
    }
    ExamApplication app(argc, argv);
    StartupConfig config;
    config.programName = QStringLiteral("examadmin");
    config.programTitle = AdminProgram::programTitle();
    config.versionText = AdminProgram::versionText();
    config.managementProgram = true;
    // The main window's loading runs the login; without a login there is no window.
    config.createFirstWindow = []() -> QWidget* {
        auto window = std::make_unique<mainform>();
        return window->load() ? window.release() : nullptr;
    };
    return runProgram(app, config);
}
