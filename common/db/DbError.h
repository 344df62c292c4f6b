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
        RowChanged,     // the row was changed or deleted by another user
                        // since it was read; nothing was written over it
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

    // The record the failed step was about, in the user's words
    // ("学号 0015005", "登录名 zhang"). A caller that knows which record it
    // wrote names it before passing the error on; a message about a key
    // that exists already or a record changed meanwhile then names it.
    void setRecord(const QString& record) { m_record = record; }
    const QString& record() const { return m_record; }

    // The text a user is shown: what the failure means for the user's work,
    // in plain Chinese, never the engine's words or a table name.
    // `outcome` says what became of the work ("本次导入没有写入任何学生");
    // without it each kind says its own ("没有保存"). The technical text
    // goes to the program's log (standard error) each time a message is
    // made, so whoever looks into a failure finds the table, the engine's
    // words and the statement there.
    QString message(const QString& outcome = QString()) const;

    // The text for the log: table, kind, engine's words and statement.
    QString technicalText() const;

    // The first table a statement names (after from, into, update or
    // table), for naming it in the log; "?" when none is found.
    static QString tableOf(const QString& sql);

private:
    QString m_table;
    QString m_reason;
    QString m_statement;
    QString m_record;
    Kind m_kind = Kind::Other;
};
