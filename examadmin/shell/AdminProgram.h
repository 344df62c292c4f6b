#pragma once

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

} // namespace AdminProgram
