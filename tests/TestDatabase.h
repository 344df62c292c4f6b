#pragma once

#include "PrivatePostgres.h"

#include "common/db/Database.h"
#include "common/db/Dialect.h"
#include "common/db/SqliteExecutor.h"

#include <QSaveFile>
#include <QTemporaryDir>

#include <QSqlDriver>
#include <QtTest>
#include <functional>
#include <sqlite3.h>

// A new database, open as the shared connection for the lifetime of the
// object: a file in a temporary folder, or, when the test program runs with
// EXAM_TEST_ENGINE=server, a new database on a private PostgreSQL server.
class TestDatabase
{
public:
    // A test about the database file itself asks for the file on both runs.
    enum Where { AsTheRunSays, AlwaysFile };

    explicit TestDatabase(Where where = AsTheRunSays)
    {
        QString reason;
        if (where == AsTheRunSays && onServer()) {
            PrivatePostgres& server = PrivatePostgres::instance();
            m_database = server.createDatabase();
            reason = m_database.isEmpty() ? server.error()
                                          : Db::openSharedServer(server.address(m_database));
        } else {
            reason = Db::openShared(path());
        }
        if (!reason.isEmpty())
            qFatal("cannot open the test database: %s", qPrintable(reason));
    }
    ~TestDatabase() { Db::closeShared(); }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // True when this test program's databases are on the server.
    static bool onServer() { return qgetenv("EXAM_TEST_ENGINE") == "server"; }

    QString folder() const { return m_dir.path(); }
    QString path() const { return m_dir.path() + QStringLiteral("/exam.mdb"); }
    // The database's name on the server; empty for a file.
    QString serverDatabase() const { return m_database; }

    // Opens a further connection to the same database, as a second program
    // would; an empty text on success.
    QString openSecond(const QString& connectionName) const
    {
        if (!m_database.isEmpty())
            return Db::openNamedServer(connectionName,
                                       PrivatePostgres::instance().address(m_database));
        return Db::openNamed(connectionName, path());
    }

    // What a helper program is given to find this database (see
    // OpenTarget.h): the file, or a folder with the settings file that names
    // the server database.
    QString target() const
    {
        if (m_database.isEmpty())
            return path();
        writeSettingsInto(folder());
        return folder();
    }

    // Writes the settings file that names this server database into the
    // folder, where programs beside it find it.
    void writeSettingsInto(const QString& programFolder) const
    {
        // Written whole or not at all: helpers started earlier may be reading it.
        QSaveFile f(programFolder + QLatin1Char('/') + ConnectionSettings::fileName());
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the settings file in %s", qPrintable(programFolder));
        f.write(PrivatePostgres::instance().settingsText(m_database).toUtf8());
        if (!f.commit())
            qFatal("cannot write the settings file in %s", qPrintable(programFolder));
    }

    // Makes the database refuse a write from now on, as a full disk would:
    // a trigger named `name` on `table` before `operation` ("INSERT" or
    // "UPDATE"), firing while the portable SQL `condition` holds, failing
    // with the engine's error text `reason` and, when given, the server's
    // error code `code` (which the file's text then carries as the server's
    // driver shows it).
    static void refuseWrites(const QString& name, const QString& operation, const QString& table,
                             const QString& condition = QStringLiteral("1 = 1"),
                             const QString& reason = QStringLiteral("disk full"),
                             const QString& code = QString())
    {
        if (Dialect::engineOf(Db::SharedConnection()) == Dialect::Engine::Server) {
            const QString errcode =
                code.isEmpty() ? QString()
                               : QStringLiteral(" USING ERRCODE = '") + code + QLatin1Char('\'');
            Db::exec(QStringLiteral("CREATE FUNCTION ") + name +
                     QStringLiteral("_fn() RETURNS trigger AS $$ BEGIN IF ") + condition +
                     QStringLiteral(" THEN RAISE EXCEPTION '") + reason + QLatin1Char('\'') +
                     errcode + QStringLiteral("; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
            Db::exec(QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" BEFORE ") +
                     operation + QStringLiteral(" ON ") + table +
                     QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION ") + name +
                     QStringLiteral("_fn()"));
        } else {
            Db::exec(QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" BEFORE ") +
                     operation + QStringLiteral(" ON ") + table + QStringLiteral(" WHEN ") +
                     condition + QStringLiteral(" BEGIN SELECT RAISE(ABORT, '") + reason +
                     (code.isEmpty() ? QString() : QStringLiteral(" (") + code + QLatin1Char(')')) +
                     QStringLiteral("'); END"));
        }
    }

    // Makes the database refuse a write as when another machine holds it
    // longer than a program waits: the file's engine reports its busy code,
    // the server its lock-timeout code. Undone with allowWrites.
    static void refuseWritesAsBusy(const QString& name, const QString& operation,
                                   const QString& table, const QString& condition)
    {
        const QString busy = QStringLiteral("database is locked");
        if (Dialect::engineOf(Db::SharedConnection()) == Dialect::Engine::Server) {
            refuseWrites(name, operation, table, condition, busy, QStringLiteral("55P03"));
            return;
        }
        sqlite3* handle = Db::SqliteExecutor::handleOf(Db::SharedConnection().driver());
        QVERIFY(handle);
        const auto failBusy = [](sqlite3_context* context, int, sqlite3_value**) {
            sqlite3_result_error(context, "database is locked", -1);
            sqlite3_result_error_code(context, SQLITE_BUSY);
        };
        QCOMPARE(sqlite3_create_function_v2(handle, "test_fail_busy", 0, SQLITE_UTF8, nullptr,
                                            failBusy, nullptr, nullptr, nullptr),
                 SQLITE_OK);
        Db::exec(QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" BEFORE ") + operation +
                 QStringLiteral(" ON ") + table + QStringLiteral(" WHEN ") + condition +
                 QStringLiteral(" BEGIN SELECT test_fail_busy(); END"));
    }

    static void allowWrites(const QString& name, const QString& table)
    {
        if (Dialect::engineOf(Db::SharedConnection()) == Dialect::Engine::Server)
            Db::exec(QStringLiteral("DROP TRIGGER ") + name + QStringLiteral(" ON ") + table);
        else
            Db::exec(QStringLiteral("DROP TRIGGER ") + name);
    }

    // Counts the rows written to the tables from now on; the counter reads
    // the number so far.
    static std::function<int()> watchWrites(const QStringList& tables)
    {
        if (Dialect::engineOf(Db::SharedConnection()) != Dialect::Engine::Server) {
            return [] { return Db::scalar(QStringLiteral("select total_changes()")).toInt(); };
        }
        Db::exec(QStringLiteral("CREATE TABLE watched_writes (n INTEGER NOT NULL)"));
        Db::exec(QStringLiteral("INSERT INTO watched_writes (n) VALUES (0)"));
        Db::exec(QStringLiteral("CREATE FUNCTION watched_write() RETURNS trigger AS $$ BEGIN "
                                "UPDATE watched_writes SET n = n + 1; RETURN NULL; END $$ "
                                "LANGUAGE plpgsql"));
        for (const QString& table : tables)
            Db::exec(QStringLiteral("CREATE TRIGGER watched AFTER INSERT OR UPDATE OR DELETE ON ") +
                     table + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION watched_write()"));
        return [] { return Db::scalar(QStringLiteral("select n from watched_writes")).toInt(); };
    }

    // Closes the shared connection and opens it again on the same database.
    QString reopen() const
    {
        Db::closeShared();
        if (!m_database.isEmpty())
            return Db::openSharedServer(PrivatePostgres::instance().address(m_database));
        return Db::openShared(path());
    }

private:
    QTemporaryDir m_dir;
    QString m_database;
};
