#pragma once

#include "common/db/Recordset.h"

#include <QString>

#include <optional>

// The question bank (table shiti) as the two question searches use it:
// finding questions, adding a found question to a paper and deleting a
// question from the bank.
namespace QuestionBank {

// The filters of a question search; an unset filter is not ticked. Each one
// matches the questions whose column contains the text as typed.
struct Search
{
    std::optional<QString> shitimiaoshu;    // description
    std::optional<QString> nianji;          // grade
    std::optional<QString> ceshizhishidian; // knowledge point
    std::optional<QString> kebie;           // subject
};

// The questions that match every ticked filter, by id; nullptr when no
// filter is ticked. Texts, pictures and sounds are read only when shown.
RecordsetPtr find(const Search& search);

// The empty list a search window starts with.
RecordsetPtr none();

// Adds the question of the set's current row to the paper at that position:
// a new membership row carrying the question's bank copies of the scores,
// the correct answers and the instructions as they are now. The question
// row is not touched. Gives the new row's id.
QString addToPaper(Recordset& found, const QString& paperId, double position);

// The RTF of a question text column of the current row, or an empty array
// for a column that is Null or too short to be a document.
QByteArray richText(const Recordset& rows, const QString& column);

} // namespace QuestionBank
