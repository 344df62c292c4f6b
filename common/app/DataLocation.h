#pragma once

#include "common/db/ConnectionSettings.h"

#include <QString>
#include <QStringList>

// Where a program finds its settings file and its database file.
//
// A program in a folder it may write (the build tree, a folder a school
// copied the programs into) keeps both beside itself, unless its settings
// file names another folder for exam.mdb. An installed copy
// (a folder it cannot write, or the system's program folder) reads the
// settings file beside itself or else the system-wide one, and keeps
// exam.mdb in the folder that file names, else in the user's data folder.
namespace DataLocation {

// The folders the choice looks at: those of the running program, or a
// test's own.
struct Folders
{
    QString program;            // the folder of the running program
    QString systemSettings;     // the system-wide folder of the settings file
    QString userData;           // the user's data folder for this system
    QStringList systemPrograms; // folders that hold installed programs
};

struct Place
{
    ConnectionSettings::Choice settings; // the settings file read (or none)
    QString databaseFolder;              // the folder of exam.mdb
    bool installed = false;
    QString databaseFile() const;
};

// The folders of the running program (after QCoreApplication exists).
Folders ofThisProgram();

// The user's data folder: "zelbrin" in the XDG data folder ($XDG_DATA_HOME,
// usually ~/.local/share). Both programs share it, so they share exam.mdb.
QString userDataFolder();

// The demo school's folder, inside the user's data folder.
QString demoFolder();

// An installed copy: a program folder that cannot be written, or one of
// the system's program folders (which root could write).
bool isInstalledCopy(const Folders& folders);

// Where this program keeps its data, as told above.
Place locate(const Folders& folders);

// The settings file and exam.mdb in, or named from, one given folder.
Place beside(const QString& folder);

} // namespace DataLocation
