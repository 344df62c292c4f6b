#pragma once

#include "PrivatePostgres.h"

#include "common/db/Database.h"
#include "common/db/Dialect.h"

#include <QTemporaryDir>
#include <QtTest>

// A new database, open as the shared connection for the lifetime of the
// object: a file in a temporary folder, or, when the test program runs with
// EXAM_TEST_ENGINE=server, a new database on a private PostgreSQL server.
class TestDatabase
{
public:
    TestDatabase()
    {
        QString reason;
        if (onServer()) {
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
        if (onServer())
            return Db::openNamedServer(connectionName,
                                       PrivatePostgres::instance().address(m_database));
        return Db::openNamed(connectionName, path());
    }

    // Closes the shared connection and opens it again on the same database.
    QString reopen() const
    {
        Db::closeShared();
        if (onServer())
            return Db::openSharedServer(PrivatePostgres::instance().address(m_database));
        return Db::openShared(path());
    }

private:
    QTemporaryDir m_dir;
    QString m_database;
};
