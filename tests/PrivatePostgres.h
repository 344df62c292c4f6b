#pragma once

#include "common/db/ConnectionSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

// A private PostgreSQL server for the tests of one test program: started by
// scripts/pg-private on first use in a temporary folder (Unix socket only),
// stopped and removed when the program ends. Each test gets a database of
// its own on it.
class PrivatePostgres
{
public:
    // Tests may lose their data, so their server syncs nothing to disk; a
    // benchmark's server syncs every commit, as a school's server does.
    enum class Durability { NoSync, SyncEveryCommit };

    // The program's server; the first call decides its durability.
    static PrivatePostgres& instance(Durability durability = Durability::NoSync)
    {
        static PrivatePostgres server(durability);
        return server;
    }

    // Why the server is not there; empty when it is.
    QString error() const { return m_error; }

    // The server's folder: socket/, pgpass, data/.
    QString folder() const { return m_dir ? m_dir->path() : QString(); }

    ConnectionSettings::Server address(const QString& database) const
    {
        ConnectionSettings::Server server;
        server.host = folder() + QStringLiteral("/socket");
        server.port = 5432;
        server.database = database;
        server.user = QStringLiteral("exam");
        server.passfile = folder() + QStringLiteral("/pgpass");
        return server;
    }

    // A new empty database; its name, or an empty text with error() set.
    QString createDatabase()
    {
        if (!m_error.isEmpty())
            return {};
        const QString name =
            QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_databases);
        QSqlQuery q(maintenance());
        if (!q.exec(QStringLiteral("CREATE DATABASE ") + name)) {
            m_error = QStringLiteral("CREATE DATABASE failed: ") + q.lastError().text();
            return {};
        }
        return name;
    }

    // The libpq settings file text that points a program at a database.
    QString settingsText(const QString& database) const
    {
        const ConnectionSettings::Server s = address(database);
        return QStringLiteral("[database]\nmode=wl\nhost=%1\nport=%2\ndbname=%3\nuser=%4\n"
                              "passfile=%5\n")
            .arg(s.host)
            .arg(s.port)
            .arg(s.database, s.user, s.passfile);
    }

private:
    // Runs while the application object ends, before Qt SQL's drivers go.
    static void stop()
    {
        PrivatePostgres& server = instance();
        QSqlDatabase::removeDatabase(QStringLiteral("pg-maintenance"));
        if (server.m_started) {
            server.m_started = false;
            QProcess::execute(QStringLiteral(PG_PRIVATE_SCRIPT),
                              {QStringLiteral("stop"), server.folder()});
        }
        server.m_dir.reset();
    }

    explicit PrivatePostgres(Durability durability) : m_dir(std::make_unique<QTemporaryDir>())
    {
        QStringList arguments{QStringLiteral("start"), folder()};
        if (durability == Durability::NoSync)
            arguments << QStringLiteral("--fast");
        QProcess start;
        start.start(QStringLiteral(PG_PRIVATE_SCRIPT), arguments);
        if (!start.waitForFinished(120000) || start.exitStatus() != QProcess::NormalExit ||
            start.exitCode() != 0) {
            m_error = QStringLiteral("the private PostgreSQL server did not start: ") +
                      QString::fromLocal8Bit(start.readAllStandardError()).trimmed() +
                      start.errorString();
            return;
        }
        m_started = true;
        qAddPostRoutine(&PrivatePostgres::stop);
    }

    QSqlDatabase maintenance()
    {
        const QString name = QStringLiteral("pg-maintenance");
        if (QSqlDatabase::contains(name))
            return QSqlDatabase::database(name);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        const ConnectionSettings::Server s = address(QStringLiteral("postgres"));
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.database);
        db.setUserName(s.user);
        db.setConnectOptions(s.connectOptions());
        if (!db.open())
            m_error =
                QStringLiteral("no connection to the private server: ") + db.lastError().text();
        return db;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_error;
    bool m_started = false;
    int m_databases = 0;
};
