#pragma once

#include <QString>

// Where the programs find their database. Without a settings file beside the
// programs both use the file exam.mdb there (mode "dj"). The settings file
// chooses the database server of an exam room instead (mode "wl"):
//
//   [database]
//   mode=wl
//   host=db.school.example      a host name, or the folder of a Unix socket
//   port=5432
//   dbname=exam
//   user=exam
//   passfile=/etc/exam/pgpass   optional; libpq's own password file rules (a
//                               relative path counts from the settings file's folder)
//   sslmode=verify-full         optional: libpq's TLS modes, disable .. verify-full
//   sslrootcert=/etc/exam/ca.crt  optional: the certificate that signed the server's
//   folder=/srv/exam            optional: the folder of exam.mdb in mode "dj"
//
// Names of the section and its keys are read without regard to letter case.
// Each program names itself to the server (application_name: the program
// and the machine), so that the server's list of connections shows who is
// connected.
//
// Empty entries take libpq's defaults and its environment (PGHOST, PGPORT,
// PGDATABASE, PGUSER, PGPASSFILE, PGPASSWORD, ~/.pgpass). A password is never
// written in the settings file: it comes from a password file that only its
// owner can read, or from the environment.
namespace ConnectionSettings {

// The settings file's name, beside the programs.
QString fileName();

struct Server
{
    QString host;
    int port = 0; // 0: libpq's default
    QString database;
    QString user;
    QString passfile;
    QString sslmode;     // empty: libpq's default
    QString sslrootcert; // absolute
    // The libpq options beyond host, port, database and user, as Qt's
    // PostgreSQL driver takes them.
    QString connectOptions() const;
    // The connection described for messages: never a password.
    QString describe() const;
    // Why a connection failed, in the user's terms: which server, and what
    // to check for the driver's words `driverText` (which go to the log).
    QString failure(const QString& driverText) const;
};

struct Choice
{
    QString mode = QStringLiteral("dj"); // "dj": the file; "wl": the server
    Server server;
    QString settingsFile; // the file read; empty when there is none
    // The folder named for exam.mdb, absolute (a relative name counts from
    // the settings file's folder); empty when the file names none.
    QString dataFolder;
    QString error; // why the settings file cannot be used; empty when it can
};

// Reads the settings file in that folder.
Choice read(const QString& folder);

// Reads the settings file at that path; a missing file chooses the file mode.
Choice readFile(const QString& path);

// The name a program gives itself on the server: the program and the
// machine, with nothing that libpq's option text would break on.
QString applicationName();

// Why a command that works on the server cannot use these settings (they
// are broken, or name no server); empty when they name one.
QString serverRequired(const Choice& choice);

// Prints a line of a command without windows, at once.
void say(const QString& text);

// Why a password file must not be used (missing, not a plain file, readable
// by others than its owner); empty when it may.
QString checkPassfile(const QString& path);

} // namespace ConnectionSettings
