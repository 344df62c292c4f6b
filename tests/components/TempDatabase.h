#pragma once

#include "common/db/Database.h"

#include <QTemporaryDir>
#include <QTest>

// A fresh database with every table in a temporary folder, opened as
// SharedConnection for the life of the object.
class TempDatabase
{
public:
    TempDatabase()
    {
        QVERIFY2(m_dir.isValid(), "no temporary folder");
        const QString reason = Db::openShared(m_dir.filePath(QStringLiteral("exam.mdb")));
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
    }
    ~TempDatabase() { Db::closeShared(); }

    QString path() const { return m_dir.filePath(QStringLiteral("exam.mdb")); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Empties the tables a test fills.
    static void clear(const QStringList& tables)
    {
        for (const QString& t : tables)
            Db::exec(QStringLiteral("DELETE FROM ") + t);
    }

private:
    QTemporaryDir m_dir;
};
