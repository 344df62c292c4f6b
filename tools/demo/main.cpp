#include "tools/demo/DemoSchool.h"

#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

// makedemo DESCRIPTION DATABASE: makes the demo database DATABASE from the
// school described in DESCRIPTION; refuses when DATABASE exists.
int main(int argc, char** argv)
{
    // Pictures are drawn off screen; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "用法：makedemo 描述文件 数据库文件\n";
        return 2;
    }
    QFile description(args.at(1));
    if (!description.open(QIODevice::ReadOnly)) {
        err << args.at(1) << "：" << description.errorString() << "\n";
        return 1;
    }
    const DemoSchool::Outcome outcome = DemoSchool::make(description.readAll(), args.at(2));
    if (!outcome.error.isEmpty()) {
        err << args.at(1) << "：" << outcome.error << "\n";
        return 1;
    }
    out << "演示数据库 " << args.at(2) << "：" << outcome.students << "名学生，" << outcome.papers
        << "份试卷，" << outcome.attempts << "次网上考试（已批改" << outcome.graded << "次）。\n";
    out << "试一试考试：学号 " << outcome.freeStudent << "（" << outcome.freeStudentName
        << "），试卷号 " << outcome.firstPaper << "\n";
    return 0;
}
