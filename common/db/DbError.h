#pragma once

#include <QString>

#include <stdexcept>

// A failed database call: the statement's table, the reason and what kind
// of failure it was. The connection that ran the statement sorts the
// engine's codes into the kinds once; callers ask kind(), never the
// engine's words.
class DbError : public std::runtime_error
{
public:
    enum class Kind {
        Other,
        DuplicateKey,   // a row with that key exists already
        Busy,           // another program holds the database (the file's lock)
        Conflict,       // the server broke the step off because it met another
                        // transaction (deadlock, serialization, lock timeout):
                        // the same step tried again succeeds
        OutOfLocks,     // the server ran out of lock slots
        ConnectionLost, // the connection to the server is gone
    };

    DbError(const QString& table, const QString& reason, const QString& statement = QString(),
            Kind kind = Kind::Other);

    const QString& table() const { return m_table; }
    const QString& reason() const { return m_reason; }
    const QString& statement() const { return m_statement; }
    Kind kind() const { return m_kind; }

    // True for the kinds that pass when the same work is tried again a
    // moment later (Busy, Conflict).
    bool isPassing() const { return m_kind == Kind::Busy || m_kind == Kind::Conflict; }

    // The text a user is shown.
    QString message() const;

    // The first table a statement names (after from, into, update or
    // table), for naming it in a message; "?" when none is found.
    static QString tableOf(const QString& sql);

private:
    QString m_table;
    QString m_reason;
    QString m_statement;
    Kind m_kind = Kind::Other;
};
