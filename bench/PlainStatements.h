#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Statements prepared once by hand through Qt SQL and kept: the plain side
// that the benches hold the record sets against. Goes before its database
// closes.
class PlainStatements
{
public:
    explicit PlainStatements(const QSqlDatabase& db) : m_db(db) {}

    QSqlQuery& operator()(const QString& sql)
    {
        auto it = m_kept.find(sql);
        if (it == m_kept.end()) {
            QSqlQuery q(m_db);
            q.setForwardOnly(true);
            q.prepare(sql);
            it = m_kept.insert(sql, q);
        }
        return it.value();
    }

private:
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_kept;
};
