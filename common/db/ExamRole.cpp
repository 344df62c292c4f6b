#include "common/db/ExamRole.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/ExamFunctions.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSaveFile>

namespace ExamRole {
namespace {

// A statement the server itself writes with the names and the password
// quoted (format's %I and %L), so that no text given can change it.
void execFormatted(const QSqlDatabase& db, const QString& pattern, const QVariantList& values)
{
    QString marks;
    for (int i = 0; i < values.size(); ++i)
        marks += QStringLiteral(", CAST(? AS TEXT)");
    const QString statement =
        Db::scalar(db, QStringLiteral("SELECT format(CAST(? AS TEXT)") + marks + QLatin1Char(')'),
                   QVariantList{pattern} + values)
            .toString();
    Db::exec(db, statement);
}

} // namespace

QString nameFor(const QString& database)
{
    return database + QStringLiteral("_exam");
}

void setUp(const QSqlDatabase& db, const QString& role, const QString& password)
{
    Db::Transaction transaction(db);
    const bool exists =
        Db::scalar(db, QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?"), {role})
            .toInt() > 0;
    // The password reaches the server as text and is kept there as the
    // server's hash of it (password_encryption).
    execFormatted(db,
                  exists ? QStringLiteral("ALTER ROLE %I LOGIN NOSUPERUSER NOCREATEDB "
                                          "NOCREATEROLE NOINHERIT NOREPLICATION PASSWORD %L")
                         : QStringLiteral("CREATE ROLE %I LOGIN NOSUPERUSER NOCREATEDB "
                                          "NOCREATEROLE NOINHERIT NOREPLICATION PASSWORD %L"),
                  {role, password});
    execFormatted(db, QStringLiteral("GRANT CONNECT ON DATABASE %I TO %I"),
                  {Db::scalar(db, QStringLiteral("SELECT current_database()")), role});
    execFormatted(db, QStringLiteral("GRANT USAGE ON SCHEMA public TO %I"), {role});
    // Whatever an earlier hand gave it on the tables goes.
    execFormatted(db, QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %I"), {role});
    for (const QString& signature : ExamFunctions::signatures())
        execFormatted(
            db, QStringLiteral("GRANT EXECUTE ON FUNCTION ") + signature + QStringLiteral(" TO %I"),
            {role});
    transaction.commit();
}

} // namespace ExamRole

namespace ExamRole {
namespace {

// A password of 32 letters and digits from the system's random source.
QString newPassword()
{
    static const QString letters =
        QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString out;
    for (int i = 0; i < 32; ++i)
        out += letters.at(int(QRandomGenerator::system()->bounded(int(letters.size()))));
    return out;
}

// A field of a libpq password file: ':' and '\' escaped.
QString passfileField(QString text)
{
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char(':'), QStringLiteral("\\:"));
}

// Writes the file whole or not at all, readable by its owner only when
// `secret`.
bool writeFile(const QString& path, const QString& text, bool secret)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (secret && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

} // namespace

int runCommand(const ConnectionSettings::Choice& choice, const QString& folder)
{
    using ConnectionSettings::say;
    if (const QString unusable = ConnectionSettings::serverRequired(choice); !unusable.isEmpty()) {
        say(unusable);
        return 1;
    }
    if (!QDir().mkpath(folder)) {
        say(QStringLiteral("无法建立文件夹：") + folder);
        return 1;
    }
    const QString name = QStringLiteral("exam-role");
    // A new, empty database gets the whole schema first, as the teachers'
    // program would give it at its first start: the role's rights are on
    // the schema's functions.
    QString reason = Db::openNamedServer(name, choice.server);
    QString role;
    QString database;
    const QString password = newPassword();
    if (reason.isEmpty()) {
        try {
            const QSqlDatabase db = QSqlDatabase::database(name);
            database = Db::scalar(db, QStringLiteral("SELECT current_database()")).toString();
            role = nameFor(database);
            setUp(db, role, password);
        } catch (const DbError& error) {
            // The usual cause: the settings file's role may not create roles.
            reason = error.message() +
                     QStringLiteral(
                         "（设置考试机的帐号需要一个可以建立角色（CREATEROLE）的数据库帐号）");
        }
    }
    Db::closeNamed(name);
    if (!reason.isEmpty()) {
        say(QStringLiteral("没有设置考试机的帐号：") + reason);
        return 1;
    }
    const ConnectionSettings::Server& server = choice.server;
    const QString passfile = QStringLiteral("exam.pgpass");
    QString settings = QStringLiteral("[database]\nmode=wl\n");
    if (!server.host.isEmpty())
        settings += QStringLiteral("host=") + server.host + QLatin1Char('\n');
    if (server.port > 0)
        settings += QStringLiteral("port=%1\n").arg(server.port);
    settings += QStringLiteral("dbname=") + database + QStringLiteral("\nuser=") + role +
                QStringLiteral("\npassfile=") + passfile + QLatin1Char('\n');
    if (!server.sslmode.isEmpty())
        settings += QStringLiteral("sslmode=") + server.sslmode + QLatin1Char('\n');
    if (!server.sslrootcert.isEmpty())
        settings += QStringLiteral("sslrootcert=") + server.sslrootcert + QLatin1Char('\n');
    const QString passfileText = QStringLiteral("*:*:") + passfileField(database) +
                                 QLatin1Char(':') + passfileField(role) + QLatin1Char(':') +
                                 passfileField(password) + QLatin1Char('\n');
    const QDir target(folder);
    if (!writeFile(target.filePath(passfile), passfileText, true) ||
        !writeFile(target.filePath(ConnectionSettings::fileName()), settings, false)) {
        say(QStringLiteral("帐号已设置，但无法写入文件夹 ") + folder +
            QStringLiteral("：请检查这个文件夹，再运行一次本命令"));
        return 1;
    }
    say(QStringLiteral("考试机的帐号 ") + role + QStringLiteral(" 已设置。把 ") +
        target.filePath(ConnectionSettings::fileName()) + QStringLiteral(" 和 ") +
        target.filePath(passfile) +
        QStringLiteral(
            " 复制到每台考试机上考试程序的文件夹（口令文件只让运行考试程序的用户读取）。"));
    return 0;
}

} // namespace ExamRole
