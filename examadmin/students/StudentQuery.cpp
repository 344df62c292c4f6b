/*
 * Turns the ticked criteria into a select on student, and writes one value into a column
 * throughout a set of rows. Both statements start from kSelect, so an empty result has the same
 * columns as a real one.
 */
#include "examadmin/students/StudentQuery.h"

#include "common/db/Database.h"

namespace StudentQuery {
namespace {
const QString kSelect = QStringLiteral("select * from student");
}

SqlFilter nothing()
{
    SqlFilter f(kSelect);
    // Finds no row as long as no student has the number 0.
    f.equals(QStringLiteral("id"), QStringLiteral("0"));
    return f;
}

SqlFilter build(const StudentCriteria& c)
{
    SqlFilter f(kSelect);
    if (c.xuehao)
        f.contains(QStringLiteral("id"), c.id.trimmed());
    if (c.name)
        f.contains(QStringLiteral("name"), c.myname.trimmed());
    if (c.nianji)
        f.equals(QStringLiteral("nianji"), c.nianjiText.trimmed());
    if (c.banji)
        f.equals(QStringLiteral("banji"), c.banjiText.trimmed());
    if (c.ruxueshijian)
        f.contains(QStringLiteral("ruxueshijian"), c.ruxueshijianText.trimmed());
    if (c.dangqianzhuangtai)
        f.contains(QStringLiteral("dangqianzhuangtai"), c.dangqianzhuangtaiText.trimmed());
    // With nothing ticked, the bare select goes back without an order.
    if (!f.isEmpty())
        f.orderBy(QStringLiteral("id"));
    return f;
}

} // namespace StudentQuery

namespace StudentBulkChange {

void apply(Recordset& students, const QString& column, const QString& value)
{
    if (students.RecordCount() == 0)
        return;
    // An exception from Update() leaves before commit(), and the transaction's end then takes back
    // the rows already written.
    Db::Transaction transaction(students.connection());
    for (int row = 0; row < students.RecordCount(); ++row) {
        students.moveTo(row);
        students.setField(column, value);
        students.Update();
    }
    transaction.commit();
    students.MoveFirst();
}

} // namespace StudentBulkChange
