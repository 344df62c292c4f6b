#include "common/app/ExamApplication.h"
#include "common/app/Startup.h"
#include "examadmin/shell/mainform.h"

int main(int argc, char** argv)
{
    ExamApplication app(argc, argv);
    StartupConfig config;
    config.programName = QStringLiteral("examadmin");
    config.programTitle = QStringLiteral("Zelbrin考试及学生档案管理系统");
    config.versionText = QStringLiteral("版本3.5");
    config.managementProgram = true;
    config.createFirstWindow = [] { return new mainform; };
    return runProgram(app, config);
}
