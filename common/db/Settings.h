#pragma once

#include <QSqlDatabase>
#include <QString>

// The installation's settings, one row each in the table shezhi
// (mingcheng = the setting's name, zhi = its value).
namespace Settings {

enum class Key {
    SchoolName,           // the school's name printed on reports
    InfoPageAddress,      // the page the main window's information pane shows
    ProbeAddress,         // the address whose answer tells that the network is reachable
    NewAccountPassword,   // the password offered for a new teacher account
    FirstAccountPassword, // the password the login window offers to the first account
    ExamFullScreen,       // "1": the exam machines show the exam window full screen; "0": maximized
    BackupsKept,          // how many automatic daily backups are kept (0: none made)
    PictureLimitMb,       // the largest picture or photo taken in, in MB
    SoundLimitMb,         // the largest sound taken in, in MB
    TableLimitMb,         // the largest CSV or Excel file an import reads, in MB
    RtfLimitMb,           // the largest RTF document pasted into a question, in MB
};

// The row name of a setting in shezhi.
QString nameOf(Key key);

// The value a new database starts with.
QString defaultOf(Key key);

// The value stored on the shared connection; the default when the row is
// missing. Throws DbError when the database cannot be read.
QString value(Key key);
QString value(const QSqlDatabase& db, Key key);

void setValue(Key key, const QString& value);
void setValue(const QSqlDatabase& db, Key key, const QString& value);

// Typed readers for the callers.
inline QString schoolName()
{
    return value(Key::SchoolName);
}
inline QString infoPageAddress()
{
    return value(Key::InfoPageAddress);
}
inline QString probeAddress()
{
    return value(Key::ProbeAddress);
}
inline QString newAccountPassword()
{
    return value(Key::NewAccountPassword);
}
inline QString firstAccountPassword()
{
    return value(Key::FirstAccountPassword);
}

inline bool examFullScreen()
{
    return value(Key::ExamFullScreen) != QLatin1String("0");
}
inline QString backupsKept()
{
    return value(Key::BackupsKept);
}

QList<Key> allKeys();

} // namespace Settings
