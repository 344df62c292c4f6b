#pragma once

#include "common/db/Recordset.h"
#include "common/db/SqlFilter.h"

#include <QString>

// The criteria of the student query and what they find. Each ticked
// criterion adds one condition; every typed value is bound as a parameter.
// Student number, name, date of entry and status match anywhere in the
// column; grade and class match exactly. Inputs are trimmed.
struct StudentCriteria
{
    bool xuehao = false;
    QString id;
    bool name = false;
    QString myname;
    bool nianji = false;
    QString nianjiText;
    bool banji = false;
    QString banjiText;
    bool ruxueshijian = false;
    QString ruxueshijianText;
    bool dangqianzhuangtai = false;
    QString dangqianzhuangtaiText;
};

namespace StudentQuery {

// The statement that finds nothing: what the query shows before its first run.
SqlFilter nothing();

// The statement for the criteria, ordered by student number. isEmpty() is
// true when no criterion is ticked.
SqlFilter build(const StudentCriteria& criteria);

} // namespace StudentQuery

namespace StudentBulkChange {

// Sets the column to the value in every row of the set, as one
// transaction: every row is written or, when one write fails (another user
// changed or deleted a row meanwhile), none is, and DbError is thrown. The
// set's rows then no longer match the database: the caller reads them again.
void apply(Recordset& students, const QString& column, const QString& value);

} // namespace StudentBulkChange
