#pragma once

#include "common/db/Database.h"

#include <QTemporaryDir>
#include <QtTest>

// A new database in a temporary folder, open as the shared connection for
// the lifetime of the object.
class TestDatabase
{
public:
    TestDatabase()
    {
        const QString reason = Db::openShared(path());
        if (!reason.isEmpty())
            qFatal("cannot open the test database: %s", qPrintable(reason));
    }
    ~TestDatabase() { Db::closeShared(); }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    QString folder() const { return m_dir.path(); }
    QString path() const { return m_dir.path() + QStringLiteral("/exam.mdb"); }

private:
    QTemporaryDir m_dir;
};
