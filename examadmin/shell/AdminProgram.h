#pragma once

#include "common/app/CommandLine.h"
#include "common/app/ProcessValues.h"

#include <QString>

// The fixed texts of the management program.
namespace AdminProgram {

// The title of message boxes without their own.
inline QString programTitle()
{
    return QStringLiteral("Zelbrin考试及学生档案管理系统");
}

// The version line of the splash window and the about box.
inline QString versionText()
{
    return QStringLiteral("版本3.5");
}

// The main window's caption before the login.
inline QString mainCaption()
{
    return QStringLiteral("Zelbrin网上考试管理系统");
}

// What follows the caption after the login, before the user's name: the
// desktop edition on the database file, the network edition on a server.
inline QString modeText()
{
    return ProcessValues::onServer() ? QStringLiteral(" 网络版   当前用户：")
                                     : QStringLiteral(" 单机版   当前用户：");
}

// The command line: the windows, or one of these options.
inline CommandLine::Program commandLine()
{
    return {QStringLiteral("examadmin"),
            QStringLiteral("Zelbrin 考试及学生档案管理系统的管理程序：考题、试卷、评卷、成绩、"
                           "学生档案和教师帐号。"),
            {{QStringLiteral("--demo"), QStringLiteral("打开演示学校的数据库（第一次使用时在用户"
                                                       "数据文件夹里建立它）")},
             {QStringLiteral("--copy-to-server"),
              QStringLiteral("把数据库文件 exam.mdb 复制到设置文件 examdb.ini 指定的数据库服务器，"
                             "不打开窗口")},
             {QStringLiteral("--exam-role"),
              QStringLiteral("在设置文件 examdb.ini 指定的数据库服务器上设置考试机专用的帐号，"
                             "并把考试机用的设置文件和口令文件写到这个文件夹，不打开窗口"),
              QStringLiteral("文件夹")},
             {QStringLiteral("--backup"),
              QStringLiteral("把数据库备份到这个文件夹并检查备份，不打开窗口"),
              QStringLiteral("文件夹")},
             {QStringLiteral("--restore"),
              QStringLiteral("先备份现在的数据库，再用这个备份文件恢复数据库，不打开窗口"),
              QStringLiteral("备份文件")}}};
}

} // namespace AdminProgram
