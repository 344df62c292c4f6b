/*
 * Turns the command line into a StartupConfig and hands it to runProgram, whose result is the exit
 * code. A request that the command line answers by itself ends the program before the application
 * object exists. The kept-answers folder is set ahead of runProgram, so it is in place before
 * createFirstWindow can be called.
 */
#include "common/app/CommandLine.h"
#include "common/app/DataLocation.h"
#include "common/app/ExamApplication.h"
#include "common/app/Startup.h"
#include "common/db/Settings.h"
#include "examdesk/KeptAnswers.h"
#include "examdesk/kaoshi.h"
#include "tools/demo/DemoFolder.h"

int main(int argc, char** argv)
{
    const CommandLine::Program program{
        QStringLiteral("examdesk"),
        QStringLiteral(
            "Zelbrin 考试系统的考试程序：学生输入学号和试卷号，在规定时间内答卷并交卷。"),
        {{QStringLiteral("--demo"),
          QStringLiteral("在演示学校的数据库上考试（第一次使用时在用户数据文件夹里建立它）")},
         {QStringLiteral("--kiosk"),
          QStringLiteral("考试机的专用会话：启动画面和考试窗口占满屏幕，不显示别的程序")}}};
    const CommandLine::Request request =
        CommandLine::parse(CommandLine::arguments(argc, argv), program);
    // A negative code means go on; 0 or more ends the program with that exit code.
    if (const int code = CommandLine::answer(request, program); code >= 0)
        return code;
    ExamApplication app(argc, argv);
    // Answers the database does not hold yet wait here, also across a
    // restart of the machine.
    KeptAnswers::setFolder(DataLocation::userDataFolder() + QStringLiteral("/kept-answers"));
    StartupConfig config;
    config.programName = QStringLiteral("examdesk");
    config.programTitle = QStringLiteral("Zelbrin考试系统");
    config.versionText = QStringLiteral("版本3.0");
    // Without this option, databaseFolder and prepareDatabase keep the defaults of StartupConfig.
    if (request.option == QLatin1String("--demo")) {
        config.databaseFolder = DataLocation::demoFolder();
        config.prepareDatabase = DemoFolder::prepare;
    }
    // The window has no parent: after a failed load() it is deleted here, otherwise the caller
    // receives it.
    config.createFirstWindow = []() -> QWidget* {
        auto* window = new kaoshi;
        if (!window->load()) {
            delete window;
            return nullptr;
        }
        return window;
    };
    config.showMaximized = true;
    config.fillScreen = request.option == QLatin1String("--kiosk");
    // The exam room's screens hold the exam window alone.
    config.showFullScreen = [] { return Settings::examFullScreen(); };
    return runProgram(app, config);
}
