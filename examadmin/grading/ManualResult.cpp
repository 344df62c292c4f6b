/*
 * Supports typing in the result of an exam held on paper. subjectFor and lookUpStudent only supply
 * values for the input and write nothing; save stores the finished input as one result row and
 * adds the unit names that danwei lacks. The row and the units share one transaction, so either
 * all of them are stored or none.
 */
#include "examadmin/grading/ManualResult.h"

#include "common/db/Database.h"
#include "common/util/NewId.h"
#include "common/util/NumberText.h"

#include <QDateTime>

namespace ManualResult {

int subjectFor(const QString& examName, const QStringList& subjects, int current)
{
    int chosen = current;
    // The loop goes on after a match, so a later entry wins: with the entries 数学 and 数学竞赛, the
    // name 初二数学竞赛 gives index 1. Empty entries are skipped because every text contains the empty
    // text.
    for (int i = 0; i < subjects.size(); ++i)
        if (!subjects.at(i).isEmpty() && examName.contains(subjects.at(i)))
            chosen = i;
    return chosen;
}

GradeAndClass lookUpStudent(const QString& studentid)
{
    GradeAndClass out;
    const RecordsetPtr rs =
        OpenRecordset(QStringLiteral("select id, name, nianji, banji from student where id = ?"),
                      {studentid.trimmed()});
    if (rs->RecordCount() == 0)
        return out;
    out.found = true;
    out.name = rs->Fields(QStringLiteral("name")).toString();
    out.nianji = rs->Fields(QStringLiteral("nianji")).toString();
    out.banji = rs->Fields(QStringLiteral("banji")).toString();
    return out;
}

namespace {

// Texts are stored as typed; an empty field is the empty text, never Null,
// so that the results window's "contains" filters find the row.
QString text(const QString& typed)
{
    return typed.isNull() ? QStringLiteral("") : typed;
}

void addUnitWhenMissing(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return;
    const QVariant found = Db::scalar(
        QStringLiteral("select count(*) from danwei where danweimingcheng = ?"), {typed.trimmed()});
    if (found.toInt() > 0)
        return;
    // Opened only to add a row to danwei; whatever the statement selects is not read.
    const RecordsetPtr unit = OpenRecordset(QStringLiteral("select * from danwei where id = '0'"));
    unit->AddNew();
    unit->setField(QStringLiteral("id"), NewId());
    unit->setField(QStringLiteral("danweimingcheng"), text(typed));
    unit->Update();
}

} // namespace

void save(Recordset& list, const ManualResultInput& in)
{
    Db::Transaction transaction(list.connection());
    list.AddNew();
    list.setField(QStringLiteral("id"), NewId());
    list.setField(QStringLiteral("studentid"), text(in.studentid));
    list.setField(QStringLiteral("shitimiaoshu"), text(in.shitimiaoshu));
    // The empty paper id is what marks a result as entered by hand: the paper analysis counts such
    // rows as byhand and keeps them out of a paper's figures.
    list.setField(QStringLiteral("shitimuluid"), text(QString()));
    list.setField(QStringLiteral("kaoshikemu"), text(in.kaoshikemu));
    list.setField(QStringLiteral("kaoshijibie"), text(in.kaoshijibie));
    list.setField(QStringLiteral("kaoshileixing"), text(in.kaoshileixing));
    list.setField(QStringLiteral("kaoshifaqidanwei"), text(in.kaoshifaqidanwei));
    list.setField(QStringLiteral("kaoshizhixingdanwei"), text(in.kaoshizhixingdanwei));
    list.setField(QStringLiteral("kaoshichengjipaiming"),
                  NumberText::read(in.kaoshichengjipaiming));
    list.setField(QStringLiteral("kaoshichengji"), NumberText::read(in.kaoshichengji));
    list.setField(QStringLiteral("kaoshirennianji"), text(in.kaoshirennianji));
    list.setField(QStringLiteral("kaoshirenbanji"), text(in.kaoshirenbanji));
    // The input holds a date without a time, so midnight is stored.
    list.setField(QStringLiteral("kaoshishijian"), QDateTime(in.kaoshishijian, QTime(0, 0)));
    list.setField(QStringLiteral("kaoshishuoming"), text(in.kaoshishuoming));
    list.Update();
    // When both fields hold the same new name without outer blanks, the second call finds the unit
    // the first one added, and it is stored once.
    addUnitWhenMissing(in.kaoshizhixingdanwei);
    addUnitWhenMissing(in.kaoshifaqidanwei);
    // A failure on the way rolls back, and the rollback takes the new row
    // out of the list again.
    transaction.commit();
}

} // namespace ManualResult
