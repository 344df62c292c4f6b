#pragma once

#include "common/db/SqlFilter.h"

#include <QDate>
#include <QString>

// The filters of the results window, each switched on by its check box.
// Texts are taken as the fields show them, untrimmed.
struct ResultsFilters
{
    bool riqiOn = true; // 日期: from the start date's midnight up to the end date's next midnight
    QDate kaoshiriqi;
    QDate jieshuriqi;
    bool nianjiOn = false;
    QString nianji;
    bool banjiOn = false;
    QString banji;
    bool kemuOn = false;
    QString kemu;
    bool kaoshimiaoshuOn = true;
    QString kaoshimiaoshu;
    bool shitimuluidOn = false;
    QString shitimuluid;
    bool shifoupingjuanOn = false; // equals, not contains; nothing chosen is the empty text
    QString shifoupingjuan;
    bool dangqianzhuangtaiOn = false; // the student's current status, through the student row
    QString dangqianzhuangtai;
};

// The results list: every result joined to its student, chosen by the
// ticked filters. Typed texts are bound as parameters and searched for
// literally (quotes, % and _ included).
namespace ResultsQuery {

// The select and join every results list starts from; its columns are
// name, id, shitimuluid, studentid, shitimiaoshu, kaoshikemu, kaoshijibie,
// kaoshileixing, kaoshichengji, kaoshirennianji, kaoshirenbanji, kaoshishijian.
QString selectText();

// The statement of the ticked filters; isEmpty() when none is ticked.
// Rows come by exam time, then by result id, so that the grid and the
// printed report list them alike every time.
SqlFilter build(const ResultsFilters& filters);

// The same results as the paper analysis reads them: the columns id,
// shitimuluid, kaoshirenbanji, kaoshichengji and shifoupingjuan, unordered.
SqlFilter analysed(const ResultsFilters& filters);

// The report title for an exam description: 期中考试 -> 期中考试学生成绩表.
QString titleFor(const QString& description);

} // namespace ResultsQuery
