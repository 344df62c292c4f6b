#pragma once

#include "common/db/Recordset.h"

#include <QString>
#include <QStringList>

#include <optional>

// The papers (table shitimulu) without any window: reading the list,
// creating a paper from the entry fields, searching and deleting.
namespace PaperCatalog {

// What a teacher typed into the paper entry window. The four marks and the
// duration are read as numbers when stored; the full marks stay text.
struct NewPaper
{
    QString shitimiaoshu;
    QString kaoshinianji;
    QString timukebie;
    QString kaoshileixing;
    QString kaoshijibie;
    QString kaoshifaqidanwei;
    QString kaoshizhixingdanwei;
    QString jigefenshu;
    QString lianghaofenshu;
    QString youxiufenshu;
    QString zongfenshu;
    QString kaoshishijian;
    QString chutilaoshi;
};

// The fixed levels of an exam, lowest first.
const QStringList& levels();

// Every paper, oldest first (a new paper is the last row).
RecordsetPtr openAll();

// Appends the paper to the set (which must be a set of shitimulu) and
// writes it; it becomes the set's current, last row. Gives its id.
QString create(Recordset& papers, const NewPaper& paper);

// The filters of the paper search; an unset filter is not ticked. Each one
// matches the papers whose column contains the text as typed.
struct Search
{
    std::optional<QString> kebie;         // timukebie
    std::optional<QString> nianji;        // kaoshinianji
    std::optional<QString> id;            // the paper number
    std::optional<QString> kaoshileixing; // exam type
    std::optional<QString> shitimiaoshu;  // description
};

// The papers that match every ticked filter, by paper number; nullptr when
// no filter is ticked.
RecordsetPtr find(const Search& search);

// Deletes the set's current paper together with every membership row of it,
// as one step. The question rows stay in the bank.
void deleteWithMembership(Recordset& papers);

} // namespace PaperCatalog
