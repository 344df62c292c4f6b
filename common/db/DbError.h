#pragma once

#include <QString>

#include <stdexcept>

// A failed database call: the statement's table and the reason. The programs
// do not recover from it; the application shows the message and ends in
// order (see ExamApplication).
class DbError : public std::runtime_error
{
public:
    DbError(const QString& table, const QString& reason, const QString& statement = QString());

    const QString& table() const { return m_table; }
    const QString& reason() const { return m_reason; }
    const QString& statement() const { return m_statement; }

    // The text a user is shown.
    QString message() const;

    // The first table a statement names (after from, into, update or
    // table), for naming it in a message; "?" when none is found.
    static QString tableOf(const QString& sql);

private:
    QString m_table;
    QString m_reason;
    QString m_statement;
};
