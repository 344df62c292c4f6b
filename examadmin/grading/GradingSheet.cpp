/*
 * Opens one exam's answer rows, saves typed scores into them a question at a time and writes their
 * sum into the exam's result row. finish needs a load that gave Ok, since an early return opens
 * neither the student nor the result row. It works inside one transaction and in a fixed order:
 * store the last typed score, compare the scores held here with the database, sum them, write the
 * total. These steps share m_answers, whose current row is the question being graded.
 */
#include "examadmin/grading/GradingSheet.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/util/NumberText.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

GradingSheet::Load GradingSheet::load(const QString& kaoshiID, const QString& shitimuluid,
                                      const QString& studentId)
{
    m_kaoshiID = kaoshiID;
    m_answers = OpenRecordset(
        QStringLiteral("select * from kaoshijilu where kaoshiid = ? order by paixu, id"),
        {kaoshiID});
    if (m_answers->RecordCount() == 0)
        return Load::NoAnswers;
    m_paper = OpenRecordset(QStringLiteral("select * from shitimulu where id = ?"), {shitimuluid});
    if (m_paper->RecordCount() == 0)
        return Load::NoPaper;
    m_student = OpenRecordset(QStringLiteral("select * from student where id = ?"), {studentId});
    // Read now, so that a result another teacher writes meanwhile is noticed
    // when this grading is finished.
    m_result =
        OpenRecordset(QStringLiteral("select * from kaoshichengji where id = ?"), {kaoshiID});
    m_answers->MoveFirst();
    return Load::Ok;
}

RecordsetPtr GradingSheet::openQuestion() const
{
    return OpenRecordset(QStringLiteral("select * from shiti where id = ?"),
                         {m_answers->Fields(QStringLiteral("shitiid"))});
}

void GradingSheet::SaveCurrentData(const QString& typedScore)
{
    // Without a current row the typed score is dropped silently, so finish can still sum the
    // stored scores.
    if (!hasAnswers() || m_answers->isBOF() || m_answers->isEOF())
        return;
    m_answers->setField(QStringLiteral("zongdefen"), NumberText::read(typedScore));
    try {
        m_answers->Update();
    } catch (...) {
        m_answers->CancelUpdate();
        throw;
    }
}

double GradingSheet::SumFenShu() const
{
    double total = 0;
    if (!m_answers)
        return total;
    // Rows are read by index, which leaves the current row where it is. Scores of 5, Null and 3.5
    // add up to 8.5.
    const int column = m_answers->columnIndex(QStringLiteral("zongdefen"));
    for (int row = 0; row < m_answers->RecordCount(); ++row)
        total += m_answers->valueAt(row, column).toDouble(); // Null adds 0
    return total;
}

void GradingSheet::checkScoresUnchanged() const
{
    // Scores this window did not write itself may have been changed by a
    // second teacher grading the same exam; the total would then mix two
    // gradings.
    QHash<QString, QVariant> stored;
    QSqlQuery q(Db::SharedConnection());
    q.prepare(QStringLiteral("select id, zongdefen from kaoshijilu where kaoshiid = ?"));
    q.addBindValue(m_kaoshiID);
    if (!q.exec())
        throw DbError(QStringLiteral("kaoshijilu"), q.lastError().text());
    while (q.next())
        stored.insert(q.value(0).toString(), q.value(1));
    const int id = m_answers->columnIndex(QStringLiteral("id"));
    const int score = m_answers->columnIndex(QStringLiteral("zongdefen"));
    // With equal counts, finding each id held here among the stored rows also shows that none was
    // added or removed. With unequal counts the loop is skipped and the throw after it reports the
    // change.
    const bool sameRows = stored.size() == m_answers->RecordCount();
    for (int row = 0; sameRows && row < m_answers->RecordCount(); ++row) {
        const QVariant mine = m_answers->valueAt(row, score);
        const auto it = stored.constFind(m_answers->valueAt(row, id).toString());
        if (it == stored.constEnd() || it->isNull() != mine.isNull() ||
            (!mine.isNull() && it->toDouble() != mine.toDouble()))
            throw DbError(QStringLiteral("kaoshijilu"),
                          QStringLiteral("本试卷的得分已被其他人修改"), QString(),
                          DbError::Kind::RowChanged);
    }
    if (!sameRows)
        throw DbError(QStringLiteral("kaoshijilu"), QStringLiteral("本试卷的得分已被其他人修改"),
                      QString(), DbError::Kind::RowChanged);
}

double GradingSheet::finish(const QString& typedScore, bool markGraded)
{
    // Opened before the first write: a throw from a later step leaves before commit, so the score
    // saved just below is not kept either.
    Db::Transaction transaction;
    // The typed score goes in first so that both the comparison and the sum include it.
    SaveCurrentData(typedScore);
    checkScoresUnchanged();
    const double total = SumFenShu();
    if (m_result->RecordCount() == 0)
        throw DbError(QStringLiteral("kaoshichengji"),
                      QStringLiteral("本次考试的成绩纪录已被删除"));
    m_result->MoveFirst();
    m_result->setField(QStringLiteral("kaoshichengji"), total);
    if (markGraded)
        m_result->setField(QStringLiteral("shifoupingjuan"), QStringLiteral("是"));
    try {
        m_result->Update();
    } catch (...) {
        m_result->CancelUpdate();
        throw;
    }
    transaction.commit();
    return total;
}

QString GradingSheet::finishedText(double total)
{
    return QStringLiteral("本次考试选择题得分为：") + NumberText::show(total);
}
