/*
 * Starts the program either as a command without windows or as the administration window. The
 * command line is parsed first; requests that can be answered at once end there, and the copying,
 * role, backup and restore options each run their command and return its exit code. Everything
 * else, the demo included, fills a StartupConfig and leaves the start to runProgram.
 */
#include "common/app/CommandLine.h"
#include "common/app/DataLocation.h"
#include "common/app/ExamApplication.h"
#include "common/app/Startup.h"
#include "common/db/ExamRole.h"
#include "common/db/ServerCopy.h"
#include "examadmin/backup/DailyBackup.h"
#include "examadmin/backup/DatabaseBackup.h"
#include "examadmin/shell/AdminProgram.h"
#include "examadmin/shell/mainform.h"
#include "tools/demo/DemoFolder.h"

#include <QCoreApplication>

#include <memory>

int main(int argc, char** argv)
{
    const CommandLine::Program program = AdminProgram::commandLine();
    const CommandLine::Request request =
        CommandLine::parse(CommandLine::arguments(argc, argv), program);
    // A negative code means the request was not answered here and the start goes on; zero or more
    // is the exit code.
    if (const int code = CommandLine::answer(request, program); code >= 0)
        return code;
    // Moving an installation to a server: a command without windows.
    if (request.option == QLatin1String("--copy-to-server")) {
        // QCoreApplication needs no display, so the command also works in a scheduled job. Qt
        // allows one application object at a time, which is why each of these branches returns
        // before ExamApplication is created.
        QCoreApplication command(argc, argv);
        const DataLocation::Place place = DataLocation::locate(DataLocation::ofThisProgram());
        return ServerCopy::runCommand(place.databaseFile(), place.settings);
    }
    // The exam machines' own role on the server, and their settings.
    if (request.option == QLatin1String("--exam-role")) {
        QCoreApplication command(argc, argv);
        const DataLocation::Place place = DataLocation::locate(DataLocation::ofThisProgram());
        return ExamRole::runCommand(place.settings, request.value);
    }
    // A school's scheduled backup, or a restore: commands without windows.
    if (request.option == QLatin1String("--backup") ||
        request.option == QLatin1String("--restore")) {
        QCoreApplication command(argc, argv);
        return DatabaseBackup::runCommand(request.option, request.value);
    }
    ExamApplication app(argc, argv);
    StartupConfig config;
    config.programName = QStringLiteral("examadmin");
    config.programTitle = AdminProgram::programTitle();
    config.versionText = AdminProgram::versionText();
    config.managementProgram = true;
    // Unlike the commands above, the demo goes on to the normal window, only with its own database
    // folder and a step that prepares it.
    if (request.option == QLatin1String("--demo")) {
        config.databaseFolder = DataLocation::demoFolder();
        config.prepareDatabase = DemoFolder::prepare;
    }
    // The main window's loading runs the login; without a login there is no window.
    config.createFirstWindow = []() -> QWidget* {
        auto window = std::make_unique<mainform>();
        // When loading fails, the unique_ptr deletes the half-started window and null is returned.
        // The daily backup thus runs only after a successful load.
        if (!window->load())
            return nullptr;
        DailyBackup::runAtStart(window.get());
        // Gives up ownership, so the caller receives a window that this function no longer
        // deletes.
        return window.release();
    };
    return runProgram(app, config);
}
