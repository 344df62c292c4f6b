/*
 * Carries out a teacher's three actions on a running attempt: letting it resume, adding time, and
 * ending it with a score. Each opens a transaction, calls takeRunning before any write, changes
 * the result row, logs through record and commits last. The change and its log entry therefore
 * stand or fall together, and an early return leaves nothing written.
 */
#include "examadmin/examroom/ExamRoomActions.h"

#include "common/db/Database.h"
#include "common/db/Dialect.h"
#include "common/db/Recordset.h"
#include "common/exam/AttemptScoring.h"
#include "common/util/NewId.h"

namespace ExamRoomActions {
namespace {

// Takes the attempt's row for the transaction and tells whether it is
// still running (started and not handed in).
bool takeRunning(const QString& attemptId)
{
    const RecordsetPtr row = OpenRecordset(
        QStringLiteral(
            "select jiaojuanshijian from kaoshichengji where id=? and shitimuluid <> ''") +
            Dialect::takingRows(Db::SharedConnection()),
        {attemptId});
    // No row found and a hand-in time already set both give false, so callers cannot tell the two
    // apart.
    return row->RecordCount() > 0 && !row->Fields(QStringLiteral("jiaojuanshijian")).isValid();
}

void record(const QString& attemptId, const QString& action, const QString& teacher,
            const QDateTime& now, const QString& note)
{
    Db::exec(QStringLiteral("insert into kaoshicaozuo (id, kaoshiID, caozuo, caozuoren, "
                            "caozuoshijian, shuoming) values (?, ?, ?, ?, ?, ?)"),
             {NewId(), attemptId, action, teacher, now, note});
}

} // namespace

bool allowResume(const QString& attemptId, const QString& teacher, const QDateTime& now)
{
    Db::Transaction transaction;
    if (!takeRunning(attemptId))
        return false;
    // The permission names who gave it; an empty name would read as none.
    const QString by = teacher.isEmpty() ? QStringLiteral("教师") : teacher;
    // The log entry below keeps the name as it was passed, even when empty; only the permission
    // gets the substitute.
    Db::exec(QStringLiteral("update kaoshichengji set jixuxukeren=? where id=?"), {by, attemptId});
    record(attemptId, QStringLiteral("允许继续"), teacher, now, QString());
    transaction.commit();
    return true;
}

bool addMinutes(const QString& attemptId, double minutes, const QString& teacher,
                const QDateTime& now)
{
    // Written as a negation so that NaN is refused too, along with zero and negative values.
    if (!(minutes > 0))
        return false;
    Db::Transaction transaction;
    if (!takeRunning(attemptId))
        return false;
    // Adds to what was given before: 5 stored and 10 more make 15. Without coalesce a null column
    // would stay null, and the time would be lost.
    Db::exec(QStringLiteral("update kaoshichengji set jiashifenzhong = coalesce(jiashifenzhong, 0) "
                            "+ ? where id=?"),
             {minutes, attemptId});
    record(attemptId, QStringLiteral("延长时间"), teacher, now,
           QStringLiteral("%1分钟").arg(QString::number(minutes, 'g', 15)));
    transaction.commit();
    return true;
}

std::optional<double> endAttempt(const QString& attemptId, const QString& teacher,
                                 const QDateTime& now)
{
    Db::Transaction transaction;
    if (!takeRunning(attemptId))
        return std::nullopt;
    const RecordsetPtr rows = OpenRecordset(
        QStringLiteral("select * from kaoshijilu where kaoshiID=? order by paixu, shitiid"),
        {attemptId});
    rows->setWritesById(true);
    // Scoring runs inside the transaction, so the total and the hand-in time are committed
    // together with it.
    const double total = AttemptScoring::scoreAttempt(attemptId, *rows);
    Db::exec(
        QStringLiteral("update kaoshichengji set kaoshichengji=?, jiaojuanshijian=? where id=?"),
        {total, now, attemptId});
    record(attemptId, QStringLiteral("结束考试"), teacher, now, QString());
    transaction.commit();
    // A total of 0 is still a value; only an attempt that was not running gives nothing.
    return total;
}

} // namespace ExamRoomActions
