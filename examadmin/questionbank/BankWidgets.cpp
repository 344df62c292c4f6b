/*
 * Small helpers that create named widgets and fill combo boxes from a database table. Each widget
 * belongs to the parent passed in, and its name becomes the object name, except for captions,
 * which get none.
 */
#include "examadmin/questionbank/BankWidgets.h"

#include "common/db/Recordset.h"
#include "common/ui/ListFill.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace BankWidgets {

QLineEdit* textField(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

QComboBox* valueList(const char* name, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    // The user may pick a value or type a new one. With NoInsert, pressing Enter does not add the
    // typed text to the list.
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setMinimumContentsLength(8);
    return list;
}

QPushButton* command(const char* name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QCheckBox* checkBox(const char* name, const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// An unticked box gives no value at all, which callers can tell apart from an empty text.
std::optional<QString> ticked(const QCheckBox* box, const QString& text)
{
    return box->isChecked() ? std::optional<QString>(text) : std::nullopt;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

void fillFromTable(QComboBox* list, const QString& table, const QString& column,
                   const QString& preset)
{
    // Only the table and column names the windows pass in reach the text.
    RecordsetPtr rows =
        OpenRecordset(QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
    FillListFromRecordset(list, *rows, column);
    // The preset only appears as edit text when the table gave no entries and does not become a
    // list item. Qt ignores setEditText on a list that is not editable, so this suits lists made
    // by valueList.
    if (list->count() == 0)
        list->setEditText(preset);
}

} // namespace BankWidgets
