#pragma once

#include "common/ui/RecordsetModel.h"

#include <QList>
#include <QString>

// The fields of a student record as the windows of the student records show
// them: the record editor's fields in window order, the query grid's
// columns and the items of the printed student sheets.
namespace StudentFields {

enum class Input {
    Text,   // a one-line text field
    List,   // a drop-down list with free typing
    Date,   // a date picker
    Number, // a text field read as the number it begins with
    Lines,  // a text field of several lines
};

struct Field
{
    QString label;  // "姓名："
    QString name;   // the field's name in the editor ("myname")
    QString column; // the student column it edits ("name")
    Input input = Input::Text;
    QString listTable;  // a list filled from a table: the table
    QString listColumn; // and its name column
    QStringList fixedChoices;
};

// The record editor's fields, in the window's order (the photo excepted).
const QList<Field>& editorFields();

// The field of the editor that edits the column, or nullptr.
const Field* byColumn(const QString& column);

// The nineteen columns of the query window's grid, which the exported
// workbook repeats.
const QList<GridColumn>& queryColumns();

struct SheetItem
{
    QString label;
    QString column;
};

// The 27 items of a printed student sheet, in order.
const QList<SheetItem>& sheetItems();

} // namespace StudentFields
