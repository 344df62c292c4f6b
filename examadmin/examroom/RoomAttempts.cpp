/*
 * Reads the attempts at a paper with one query and works out a state for each. read assembles the
 * SQL and its values, copies the columns by position into Attempt, and lets stateOf judge the row
 * by the given time; stateText turns the state into its caption.
 */
#include "examadmin/examroom/RoomAttempts.h"

#include "common/db/Recordset.h"
#include "common/exam/ExamTime.h"

namespace RoomAttempts {
namespace {

// The attempts by the paper's index; the students of a class who have none
// follow, by the class's index, each looked up in the key of attempts
// (which holds only rows with a paper, hence the paper's second condition).
const QString kAttempts = QStringLiteral(
    "select k.id, k.studentid, s.Name as name, k.kaoshirenbanji as banji, k.jiqiming, "
    "k.kaoshishijian, k.zuihoulianxi, k.dangqiantimu, k.yidatishu, k.jiashifenzhong, "
    "k.jixuxukeren, k.jiaojuanshijian, k.kaoshichengji from kaoshichengji k left join student s "
    "on s.id = k.studentid where k.shitimuluid = ?");
const QString kOfClass = QStringLiteral(" and k.kaoshirenbanji = ?");
// Has to give the same 13 columns in the same order as kAttempts, since union all matches them by
// position and read fetches them by number. A student who sat this paper under another class has
// an attempt and is left out here.
const QString kNotStarted = QStringLiteral(
    " union all select null, s.id, s.Name, s.banji, null, null, null, null, null, null, null, "
    "null, null from student s where s.banji = ? and not exists (select 1 from kaoshichengji k "
    "where k.studentid = s.id and k.shitimuluid = ? and k.shitimuluid <> '')");

// The order of the tests decides: a hand-in outweighs a leftover permission, and a permission
// outweighs both time up and silence. With time left, a report 60 seconds old still counts as
// running, 61 as silent.
State stateOf(const Attempt& a, const QVariant& handedIn, const QString& allowedBy,
              const QDateTime& now)
{
    if (a.attemptId.isEmpty())
        return State::NotStarted;
    if (handedIn.isValid())
        return State::HandedIn;
    if (!allowedBy.isEmpty())
        return State::Resumable;
    if (a.minutesLeft <= 0)
        return State::TimeUp;
    if (!a.lastHeard.isValid() || a.lastHeard.secsTo(now) > silentAfterSeconds)
        return State::Silent;
    return State::Running;
}

} // namespace

QList<Attempt> read(const QString& paper, const QString& banji, double paperMinutes,
                    const QDateTime& now)
{
    QString sql = kAttempts;
    QVariantList values{paper};
    if (!banji.isEmpty()) {
        sql += kOfClass + kNotStarted;
        // Follows the order of the question marks: paper and class for the attempts, then class
        // and paper for those not started.
        values << banji << banji << paper;
    }
    // Sorts the joined result by its second column, the student's number, so both groups are
    // mixed.
    sql += QStringLiteral(" order by 2");
    const RecordsetPtr rows = OpenRecordset(sql, values);
    QList<Attempt> out;
    out.reserve(rows->RecordCount());
    for (int r = 0; r < rows->RecordCount(); ++r) {
        auto at = [&](int column) { return rows->valueAt(r, column); };
        Attempt a;
        a.attemptId = at(0).toString();
        a.studentId = at(1).toString();
        a.name = at(2).toString();
        a.banji = at(3).toString();
        a.machine = at(4).toString();
        a.started = at(5).toDateTime();
        a.lastHeard = at(6).toDateTime();
        a.position = at(7).toInt();
        // A null is kept apart from a real 0, which means that nothing is answered yet.
        a.answered = at(8).isValid() ? at(8).toInt() : -1;
        a.extraMinutes = at(9).toDouble();
        if (a.started.isValid())
            a.minutesLeft = ExamTime::minutesLeft(a.started, paperMinutes, a.extraMinutes, now);
        // A score is passed on only once a hand-in time is set.
        if (at(11).isValid())
            a.total = at(12);
        a.state = stateOf(a, at(11), at(10).toString(), now);
        out << a;
    }
    return out;
}

QString stateText(State state)
{
    switch (state) {
    case State::NotStarted:
        return QStringLiteral("未开始");
    case State::Running:
        return QStringLiteral("考试中");
    case State::Silent:
        return QStringLiteral("无响应");
    case State::TimeUp:
        return QStringLiteral("时间已到");
    case State::Resumable:
        return QStringLiteral("可继续");
    case State::HandedIn:
        return QStringLiteral("已交卷");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

} // namespace RoomAttempts
