#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <array>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The rows of an attempt written the shortest way: sqlite3 prepared
// statements on a connection of their own, prepared once and reused. It is
// the yardstick the exam window's start and hand-in are measured against, so
// it writes the same rows in the same transactions and reads only what those
// writes copy (the paper's header, the student's grade and class, the
// paper's membership rows).
class PlainAttempt
{
public:
    explicit PlainAttempt(const QString& databasePath);
    ~PlainAttempt();
    PlainAttempt(const PlainAttempt&) = delete;
    PlainAttempt& operator=(const PlainAttempt&) = delete;

    // The result row and one answer row per membership row, in one transaction.
    void start(const QString& student, const QString& paper);

    // One answer into the answer row of that position, committed on its own
    // (what a move stores).
    void store(int row, const std::array<int, 6>& ticks, const QString& text);

    // The answer on screen into the answer row of that position, every row's
    // score, then the total into the result row, in one transaction. Gives
    // the total.
    double handIn(int row, const std::array<int, 6>& ticks, const QString& text);

    int rowCount() const { return int(m_rows.size()); }

private:
    struct Row
    {
        QByteArray id;
        std::array<QVariant, 6> correct;
        std::array<QVariant, 6> ticks;
        double perChoice = 0;
        double deduction = 0;
    };

    sqlite3_stmt* prepare(const char* sql);
    void exec(const char* sql);
    void step(sqlite3_stmt* statement);
    void bindAnswer(const std::array<int, 6>& ticks, const QByteArray& text, const QByteArray& id);

    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
    sqlite3_stmt* m_paper = nullptr;
    sqlite3_stmt* m_student = nullptr;
    sqlite3_stmt* m_insertResult = nullptr;
    sqlite3_stmt* m_members = nullptr;
    sqlite3_stmt* m_insertAnswer = nullptr;
    sqlite3_stmt* m_updateAnswer = nullptr;
    sqlite3_stmt* m_updateScore = nullptr;
    sqlite3_stmt* m_updateTotal = nullptr;
    sqlite3_stmt* m_handedInAt = nullptr;
    QByteArray m_resultId;
    std::vector<Row> m_rows;
};
