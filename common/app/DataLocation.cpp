/*
 * Works out which settings file to read and which folder holds exam.mdb. locate() picks both
 * according to whether the program is an installed copy, and placeFrom() then reads the file and
 * lets a data folder named in it replace the default. The folders come in as a parameter, so the
 * choice itself does not depend on the running program.
 */
#include "common/app/DataLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace DataLocation {
namespace {

// Resolves links, so two paths to the same folder compare equal. canonicalFilePath() is empty for
// a folder that does not exist; the tidied path is used then.
QString canonical(const QString& folder)
{
    const QString path = QFileInfo(folder).canonicalFilePath();
    return path.isEmpty() ? QDir::cleanPath(folder) : path;
}

Place placeFrom(const QString& settingsFile, const QString& defaultFolder, bool installed)
{
    Place place;
    place.installed = installed;
    place.settings = ConnectionSettings::readFile(settingsFile);
    place.databaseFolder =
        place.settings.dataFolder.isEmpty() ? defaultFolder : place.settings.dataFolder;
    return place;
}

} // namespace

QString Place::databaseFile() const
{
    return databaseFolder + QStringLiteral("/exam.mdb");
}

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/zelbrin");
}

QString demoFolder()
{
    return userDataFolder() + QStringLiteral("/demo");
}

Folders ofThisProgram()
{
    Folders folders;
    folders.program = QCoreApplication::applicationDirPath();
    folders.systemSettings = QStringLiteral("/etc/zelbrin");
    folders.userData = userDataFolder();
    folders.systemPrograms = {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")};
    return folders;
}

bool isInstalledCopy(const Folders& folders)
{
    // A folder that does not exist is not writable either, so it counts as installed.
    if (!QFileInfo(folders.program).isWritable())
        return true;
    const QString program = canonical(folders.program);
    for (const QString& system : folders.systemPrograms)
        if (canonical(system) == program)
            return true;
    return false;
}

Place locate(const Folders& folders)
{
    const QString beside = folders.program + QLatin1Char('/') + ConnectionSettings::fileName();
    if (!isInstalledCopy(folders))
        return placeFrom(beside, folders.program, false);
    const QString systemWide =
        folders.systemSettings + QLatin1Char('/') + ConnectionSettings::fileName();
    // Only one file is read, never a mix: the one beside the program hides the system-wide one
    // completely.
    return placeFrom(QFileInfo::exists(beside) ? beside : systemWide, folders.userData, true);
}

// Skips the installed-copy test, so even a read-only folder keeps its database inside itself
// unless its settings say otherwise.
Place beside(const QString& folder)
{
    return placeFrom(folder + QLatin1Char('/') + ConnectionSettings::fileName(), folder, false);
}

} // namespace DataLocation
