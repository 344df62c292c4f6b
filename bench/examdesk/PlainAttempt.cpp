/*
 * Takes one student through an attempt with prepared sqlite3 statements on a connection of its
 * own. start() has to come first: it writes the result row and a copy of each question of the
 * paper, and fills m_resultId and m_rows. store() and handIn() then address a question by its
 * index in m_rows, which follows paixu, and find its database row by the id kept there. The ticks
 * are held in m_rows too, so handIn() can score all questions without reading them back. A failed
 * write ends the process through qFatal.
 */
#include "PlainAttempt.h"

#include "common/db/Schema.h"
#include "common/util/NewId.h"
#include "examdesk/ExamAttempt.h"

#include <QDateTime>
#include <QFile>

#include <sqlite3.h>

namespace {

// SQLite takes a copy of the text, so callers may pass temporaries such as the result of toUtf8().
void bindText(sqlite3_stmt* st, int index, const QByteArray& text)
{
    sqlite3_bind_text(st, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// A column copied as stored, a Null staying Null.
void copyColumn(sqlite3_stmt* from, int column, sqlite3_stmt* to, int index)
{
    sqlite3_bind_value(to, index, sqlite3_column_value(from, column));
}

// Null becomes an invalid QVariant, since sqlite3_column_double alone would turn it into 0 and the
// difference would be lost.
QVariant columnNumber(sqlite3_stmt* st, int column)
{
    return sqlite3_column_type(st, column) == SQLITE_NULL
               ? QVariant()
               : QVariant(sqlite3_column_double(st, column));
}

} // namespace

// Compiles all statements once for the object's life. The tables must exist already, as preparing
// a statement on a missing table fails and ends the process.
PlainAttempt::PlainAttempt(const QString& databasePath)
{
    if (sqlite3_open(QFile::encodeName(databasePath).constData(), &m_db) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(databasePath));
    sqlite3_busy_timeout(m_db, 8000);
    exec("PRAGMA synchronous=FULL");
    m_paper = prepare(
        "SELECT shitimiaoshu, timukebie, kaoshileixing, kaoshifaqidanwei, kaoshizhixingdanwei "
        "FROM shitimulu WHERE id=?");
    m_student = prepare("SELECT nianji, banji FROM student WHERE id=?");
    m_insertResult = prepare(
        "INSERT INTO kaoshichengji (id, studentid, shitimuluid, shitimiaoshu, kaoshikemu, "
        "kaoshijibie, kaoshileixing, kaoshifaqidanwei, kaoshizhixingdanwei, "
        "kaoshichengjipaiming, KaoShichengJi, kaoshirennianji, kaoshirenbanji, kaoshishijian, "
        "kaoshishuoming, shifoupingjuan) VALUES (?,?,?,?,?,?,?,?,?,0,0,?,?,?,'','否')");
    m_members = prepare(
        "SELECT shitiid, timushuoming, meigexuanzedefen, meigecuowujianfen, zongdefen, paixu, "
        "shifouzhengque1, shifouzhengque2, shifouzhengque3, shifouzhengque4, shifouzhengque5, "
        "shifouzhengque6 FROM shijuan WHERE shitimuluid=? ORDER BY paixu");
    m_insertAnswer = prepare(
        "INSERT INTO kaoshijilu (id, kaoshiID, studentid, shitimuluid, shitiid, timushuoming, "
        "meigexuanzedefen, meigecuowujianfen, zongdefen, paixu, shifouzhengque1, "
        "shifouzhengque2, shifouzhengque3, shifouzhengque4, shifouzhengque5, shifouzhengque6, "
        "xuanze1, xuanze2, xuanze3, xuanze4, xuanze5, xuanze6, wendatidaan) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,0,0,0,0,0,'')");
    m_updateAnswer =
        prepare("UPDATE kaoshijilu SET xuanze1=?, xuanze2=?, xuanze3=?, xuanze4=?, xuanze5=?, "
                "xuanze6=?, wendatidaan=? WHERE id=?");
    m_updateScore = prepare("UPDATE kaoshijilu SET zongdefen=? WHERE id=?");
    // The hand-in stores the total, its time and how many questions hold
    // an answer, after seeing that no teacher ended the attempt meanwhile.
    m_updateTotal = prepare(
        "UPDATE kaoshichengji SET KaoShichengJi=?, jiaojuanshijian=?, yidatishu=? WHERE id=?");
    m_handedInAt = prepare("SELECT jiaojuanshijian FROM kaoshichengji WHERE id=?");
}

PlainAttempt::~PlainAttempt()
{
    // sqlite3_close refuses to close a connection that still has statements, so every one made by
    // prepare() is finalized first.
    for (sqlite3_stmt* st : m_statements)
        sqlite3_finalize(st);
    sqlite3_close(m_db);
}

sqlite3_stmt* PlainAttempt::prepare(const char* sql)
{
    sqlite3_stmt* st = nullptr;
    // The PERSISTENT flag tells SQLite that the statement will be kept and used many times.
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        qFatal("cannot prepare %s: %s", sql, sqlite3_errmsg(m_db));
    m_statements.push_back(st);
    return st;
}

void PlainAttempt::exec(const char* sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(m_db));
}

// Runs a statement that returns no rows; a row would count as a failure here. The reset makes it
// ready for the next binding.
void PlainAttempt::step(sqlite3_stmt* statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE)
        qFatal("write failed: %s", sqlite3_errmsg(m_db));
    sqlite3_reset(statement);
}

void PlainAttempt::start(const QString& student, const QString& paper)
{
    const QByteArray studentId = student.toUtf8();
    const QByteArray paperId = paper.toUtf8();
    m_resultId = NewId().toUtf8();
    m_rows.clear();

    // The write lock is taken before the paper is read, so the paper, the result row and the
    // answer rows all belong to one state of the database.
    exec("BEGIN IMMEDIATE");
    bindText(m_paper, 1, paperId);
    bindText(m_student, 1, studentId);
    if (sqlite3_step(m_paper) != SQLITE_ROW || sqlite3_step(m_student) != SQLITE_ROW)
        qFatal("no paper %s or student %s", paperId.constData(), studentId.constData());
    // Parameters 1 to 12 follow the placeholders, not the columns, as some columns have fixed
    // values in the SQL. Number 6 is a fixed text, which is why the paper's columns 0 to 4 go to
    // 4, 5, 7, 8 and 9.
    bindText(m_insertResult, 1, m_resultId);
    bindText(m_insertResult, 2, studentId);
    bindText(m_insertResult, 3, paperId);
    copyColumn(m_paper, 0, m_insertResult, 4);
    copyColumn(m_paper, 1, m_insertResult, 5);
    bindText(m_insertResult, 6, QByteArrayLiteral("学校级"));
    copyColumn(m_paper, 2, m_insertResult, 7);
    copyColumn(m_paper, 3, m_insertResult, 8);
    copyColumn(m_paper, 4, m_insertResult, 9);
    copyColumn(m_student, 0, m_insertResult, 10);
    copyColumn(m_student, 1, m_insertResult, 11);
    bindText(m_insertResult, 12,
             QDateTime::currentDateTime().toString(Schema::dateTimeFormat()).toUtf8());
    step(m_insertResult);
    // Reset only now, because copyColumn reads the row the two selects stand on. Left open, they
    // would go on reading past the commit.
    sqlite3_reset(m_paper);
    sqlite3_reset(m_student);

    bindText(m_members, 1, paperId);
    // The select stays open while the loop inserts; it reads shijuan and the inserts go to
    // kaoshijilu, so they do not disturb it.
    while (sqlite3_step(m_members) == SQLITE_ROW) {
        Row row;
        row.id = NewId().toUtf8();
        bindText(m_insertAnswer, 1, row.id);
        bindText(m_insertAnswer, 2, m_resultId);
        bindText(m_insertAnswer, 3, studentId);
        bindText(m_insertAnswer, 4, paperId);
        // The select's columns stand in the order of parameters 5 to 16: column 0, shitiid, goes
        // to 5 and column 11, shifouzhengque6, to 16.
        for (int c = 0; c < 12; ++c)
            copyColumn(m_members, c, m_insertAnswer, c + 5);
        step(m_insertAnswer);
        row.perChoice = sqlite3_column_double(m_members, 2);
        row.deduction = sqlite3_column_double(m_members, 3);
        for (int i = 0; i < 6; ++i) {
            // Columns 6 to 11 are shifouzhengque1 to shifouzhengque6.
            row.correct[size_t(i)] = columnNumber(m_members, 6 + i);
            row.ticks[size_t(i)] = 0;
        }
        m_rows.push_back(row);
    }
    sqlite3_reset(m_members);
    exec("COMMIT");
}

void PlainAttempt::bindAnswer(const std::array<int, 6>& ticks, const QByteArray& text,
                              const QByteArray& id)
{
    for (int i = 0; i < 6; ++i)
        sqlite3_bind_int(m_updateAnswer, i + 1, ticks[size_t(i)]);
    bindText(m_updateAnswer, 7, text);
    bindText(m_updateAnswer, 8, id);
    step(m_updateAnswer);
}

// Saves one answer outside any explicit transaction, so the UPDATE commits by itself. The ticks
// are also noted in m_rows for the scoring at hand-in; the text goes to the database only.
void PlainAttempt::store(int row, const std::array<int, 6>& ticks, const QString& text)
{
    Row& r = m_rows.at(size_t(row));
    bindAnswer(ticks, text.toUtf8(), r.id);
    for (int i = 0; i < 6; ++i)
        r.ticks[size_t(i)] = ticks[size_t(i)];
}

double PlainAttempt::handIn(int row, const std::array<int, 6>& ticks, const QString& text)
{
    // Locking before the check leaves no gap in which another connection could end the attempt
    // between the check and the writing of the total.
    exec("BEGIN IMMEDIATE");
    bindText(m_handedInAt, 1, m_resultId);
    const bool endedElsewhere = sqlite3_step(m_handedInAt) == SQLITE_ROW &&
                                sqlite3_column_type(m_handedInAt, 0) != SQLITE_NULL;
    sqlite3_reset(m_handedInAt);
    if (endedElsewhere) {
        exec("ROLLBACK");
        return 0;
    }
    Row& current = m_rows.at(size_t(row));
    bindAnswer(ticks, text.toUtf8(), current.id);
    // The current question's ticks must be in m_rows before the loop below, or it would be scored
    // with its earlier ones.
    for (int i = 0; i < 6; ++i)
        current.ticks[size_t(i)] = ticks[size_t(i)];
    double total = 0;
    int answered = 0;
    // Inside this loop `row` is the question's record and hides the parameter of that name, which
    // is an index.
    for (const Row& row : m_rows) {
        const double s = ExamAttempt::score(row.correct, row.ticks, row.perChoice, row.deduction);
        total += s;
        for (const QVariant& tick : row.ticks)
            if (tick.toInt() == 1) {
                // The break counts a question once however many ticks it has.
                ++answered;
                break;
            }
        sqlite3_bind_double(m_updateScore, 1, s);
        bindText(m_updateScore, 2, row.id);
        step(m_updateScore);
    }
    sqlite3_bind_double(m_updateTotal, 1, total);
    const QByteArray now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    bindText(m_updateTotal, 2, now);
    sqlite3_bind_int(m_updateTotal, 3, answered);
    bindText(m_updateTotal, 4, m_resultId);
    step(m_updateTotal);
    // The last answer, the scores, the total and the hand-in time become visible to other
    // connections together.
    exec("COMMIT");
    return total;
}
