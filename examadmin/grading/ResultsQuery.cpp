/*
 * Builds the SQL that selects exam results by the ticked filters. One shared routine adds the
 * conditions to whichever select it is given, so the results list and the paper analysis pick the
 * same results for the same filters and differ only in their columns and order. The select of the
 * list is also available without conditions.
 */
#include "examadmin/grading/ResultsQuery.h"

namespace ResultsQuery {
namespace {

// Every result joined to its student.
QString resultsOfStudents()
{
    // The text opens with a blank because it is appended directly to a column list. As an inner
    // join it leaves out a result whose studentid matches no student.
    return QStringLiteral(
        " from kaoshichengji inner join student on kaoshichengji.studentid = student.id");
}

} // namespace

QString selectText()
{
    // student.id is not among the columns, so the field id of a row is the result's own id.
    return QStringLiteral(
               "select student.name, kaoshichengji.id, kaoshichengji.shitimuluid, "
               "kaoshichengji.studentid, kaoshichengji.shitimiaoshu, kaoshichengji.kaoshikemu, "
               "kaoshichengji.kaoshijibie, kaoshichengji.kaoshileixing, "
               "kaoshichengji.kaoshichengji, kaoshichengji.kaoshirennianji, "
               "kaoshichengji.kaoshirenbanji, kaoshichengji.kaoshishijian, "
               "kaoshichengji.jiashifenzhong") +
           resultsOfStudents();
}

namespace {

// The ticked filters' conditions on a select of results joined to students.
SqlFilter filtered(const QString& select, const ResultsFilters& f)
{
    SqlFilter filter(select);
    if (f.riqiOn)
        filter.dateRange(QStringLiteral("kaoshichengji.kaoshishijian"), f.kaoshiriqi, f.jieshuriqi);
    if (f.nianjiOn)
        filter.contains(QStringLiteral("kaoshichengji.kaoshirennianji"), f.nianji);
    if (f.banjiOn)
        filter.contains(QStringLiteral("kaoshichengji.kaoshirenbanji"), f.banji);
    if (f.kemuOn)
        filter.contains(QStringLiteral("kaoshichengji.kaoshikemu"), f.kemu);
    if (f.kaoshimiaoshuOn)
        filter.contains(QStringLiteral("kaoshichengji.shitimiaoshu"), f.kaoshimiaoshu);
    if (f.shitimuluidOn)
        filter.contains(QStringLiteral("kaoshichengji.shitimuluid"), f.shitimuluid);
    if (f.shifoupingjuanOn)
        // Nothing chosen is the empty text, never Null.
        filter.equals(QStringLiteral("kaoshichengji.shifoupingjuan"),
                      f.shifoupingjuan.isNull() ? QStringLiteral("") : f.shifoupingjuan);
    // This is the one condition on the student table; the others test columns of the result
    // itself.
    if (f.dangqianzhuangtaiOn)
        filter.contains(QStringLiteral("student.dangqianzhuangtai"), f.dangqianzhuangtai);
    return filter;
}

} // namespace

SqlFilter build(const ResultsFilters& f)
{
    SqlFilter filter = filtered(selectText(), f);
    filter.orderBy(QStringLiteral("kaoshichengji.kaoshishijian, kaoshichengji.id"));
    return filter;
}

SqlFilter analysed(const ResultsFilters& f)
{
    // No student column is selected here, but the join is still needed: the status condition
    // refers to student.dangqianzhuangtai.
    return filtered(QStringLiteral("select kaoshichengji.id, kaoshichengji.shitimuluid, "
                                   "kaoshichengji.kaoshirenbanji, kaoshichengji.kaoshichengji, "
                                   "kaoshichengji.shifoupingjuan") +
                        resultsOfStudents(),
                    f);
}

QString titleFor(const QString& description)
{
    return description + QStringLiteral("学生成绩表");
}

} // namespace ResultsQuery
