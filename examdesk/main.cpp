#include "common/app/ExamApplication.h"
#include "common/app/Startup.h"
#include "examdesk/kaoshi.h"

int main(int argc, char** argv)
{
    ExamApplication app(argc, argv);
    StartupConfig config;
    config.programName = QStringLiteral("examdesk");
    config.programTitle = QStringLiteral("Zelbrin考试系统");
    config.versionText = QStringLiteral("版本3.0");
    config.createFirstWindow = []() -> QWidget* {
        auto* window = new kaoshi;
        if (!window->load()) {
            delete window;
            return nullptr;
        }
        return window;
    };
    config.showMaximized = true;
    return runProgram(app, config);
}
