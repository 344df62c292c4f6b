/*
 * Searches table shiti and copies a found question's scoring into a membership row of table
 * shijuan. A row from find serves for the list, the preview through richText, and addToPaper,
 * which read its current row.
 */
#include "examadmin/questionbank/QuestionBank.h"

#include "common/db/SqlFilter.h"
#include "common/util/NewId.h"

namespace QuestionBank {

RecordsetPtr find(const Search& search)
{
    SqlFilter filter(QStringLiteral("select * from shiti"));
    if (search.shitimiaoshu)
        filter.contains(QStringLiteral("shitimiaoshu"), *search.shitimiaoshu);
    if (search.nianji)
        filter.contains(QStringLiteral("nianji"), *search.nianji);
    if (search.ceshizhishidian)
        filter.contains(QStringLiteral("ceshizhishidian"), *search.ceshizhishidian);
    if (search.kebie)
        filter.contains(QStringLiteral("kebie"), *search.kebie);
    // nullptr tells the caller that nothing was ticked, which differs from a search that found no
    // rows.
    if (filter.isEmpty())
        return nullptr;
    filter.orderBy(QStringLiteral("id"));
    // A bank holds thousands of questions: the list reads what it shows,
    // the rest of a row (its text, choices, marks) is read when the row is
    // previewed or added to a paper.
    return filter.openList({QStringLiteral("shitimiaoshu"), QStringLiteral("nianji"),
                            QStringLiteral("ceshizhishidian")});
}

RecordsetPtr none()
{
    // Gives a set with the columns of shiti but no rows, so the list can be bound to it like any
    // search result.
    return OpenRecordset(QStringLiteral("select * from shiti where id = ?"), {QStringLiteral("0")});
}

QString addToPaper(Recordset& found, const QString& paperId, double position)
{
    // Opened without rows, since it is needed only to append one.
    RecordsetPtr member =
        OpenRecordset(QStringLiteral("select * from shijuan where id = ?"), {QStringLiteral("0")});
    member->AddNew();
    member->setField(QStringLiteral("id"), NewId());
    member->setField(QStringLiteral("shitiid"), found.Fields(QStringLiteral("id")));
    member->setField(QStringLiteral("shitimuluid"), paperId);
    for (int i = 1; i <= 6; ++i) {
        const QString column = QStringLiteral("shifouzhengque%1").arg(i);
        // toInt turns a Null answer flag into 0, so the paper's copy always holds a number; the
        // scores below are treated likewise.
        member->setField(column, found.Fields(column).toInt());
    }
    for (const char* column : {"meigexuanzedefen", "meigecuowujianfen", "zongdefen"})
        member->setField(QString::fromLatin1(column),
                         found.Fields(QString::fromLatin1(column)).toDouble());
    member->setField(QStringLiteral("paixu"), position);
    member->setField(QStringLiteral("timushuoming"), found.Fields(QStringLiteral("timushuoming")));
    member->Update();
    // Read back after Update because the insert may have changed the id.
    return member->Fields(QStringLiteral("id")).toString();
}

QByteArray richText(const Recordset& rows, const QString& column)
{
    const QByteArray rtf = rows.Fields(column).toByteArray();
    // An empty array lets callers clear the preview instead of loading a fragment as RTF.
    return rtf.size() < 8 ? QByteArray() : rtf;
}

} // namespace QuestionBank
