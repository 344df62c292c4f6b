#pragma once

#include "common/db/ConnectionSettings.h"
#include "common/db/Database.h"

#include <QFileInfo>

// Opens the shared connection of a test's helper program on what the test
// named (TestDatabase::target()): a database file, or a folder whose
// settings file names a server database. An empty text on success.
inline QString openTarget(const QString& target)
{
    if (!QFileInfo(target).isDir())
        return Db::openShared(target);
    const ConnectionSettings::Choice choice = ConnectionSettings::read(target);
    return choice.error.isEmpty() ? Db::openSharedServer(choice.server) : choice.error;
}
