/*
 * Builds the shared frame of a modal window on one student's rows in a given table. The
 * constructor opens those rows and makes the two read-only fields; a derived constructor then
 * makes its own fields, places them in the grid from fieldGrid() and hands it to layOut(), which
 * adds the row grid and the commands and takes the snapshot that closing is checked against.
 * DataGrid1 and addRow() share m_rows, so both work on the same set.
 */
#include "examadmin/students/StudentNoteDialog.h"

#include "common/db/DbError.h"
#include "common/ui/DataGrid.h"
#include "common/util/Messages.h"
#include "common/util/NewId.h"
#include "examadmin/shell/AdminWindows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* readOnlyField(const char* name, const QString& text, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(true);
    return field;
}

QPushButton* command(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

StudentNoteDialog::StudentNoteDialog(const char* name, const QString& caption, const QString& table,
                                     const QString& studentId, const QString& studentName,
                                     QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    setModal(true);

    studentid = readOnlyField("studentid", studentId, this);
    myname = readOnlyField("myname", studentName, this);
    // A bound parameter can stand for a value but not for a table name, so the table is joined
    // into the text and must be a fixed name from the derived class. The table needs the columns
    // studentid and shijian; rows come oldest first.
    m_rows = OpenRecordset(QStringLiteral("select * from ") + table +
                               QStringLiteral(" where studentid = ? order by shijian"),
                           {studentId});
}

// Row 0 and all four columns are taken here, so derived windows add their fields from row 1 on.
// Columns 1 and 3 share the spare width equally. The layout has no parent until layOut() nests it
// in the window's own.
QGridLayout* StudentNoteDialog::fieldGrid()
{
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("学号："), this), 0, 0);
    fields->addWidget(studentid, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("姓名："), this), 0, 2);
    fields->addWidget(myname, 0, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    return fields;
}

void StudentNoteDialog::layOut(QGridLayout* fields, const QList<GridColumn>& columns,
                               QWidget* commandHint)
{
    // Made after the window's own fields, so that Tab goes from the fields
    // to the grid and on to the commands.
    DataGrid1 = new DataGrid(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    DataGrid1->horizontalHeader()->setStretchLastSection(true);
    DataGrid1->setColumns(columns);
    DataGrid1->setRecordset(m_rows);
    Command1 = command(QStringLiteral("保存(&S)"), "Command1", this);
    Command2 = command(QStringLiteral("删除(&D)"), "Command2", this);
    Command3 = command(QStringLiteral("退出(&X)"), "Command3", this);

    auto* commands = new QHBoxLayout;
    if (commandHint)
        commands->addWidget(commandHint);
    commands->addStretch(1);
    for (QPushButton* b : {Command1, Command2, Command3})
        commands->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(commands);
    layout->addWidget(DataGrid1, 1);

    // The lambda drops store()'s result, and the virtual call reaches the derived window's version
    // at the time of the click.
    connect(Command1, &QPushButton::clicked, this, [this] { store(); });
    connect(Command2, &QPushButton::clicked, this, &StudentNoteDialog::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &StudentNoteDialog::reject);
    // Taken last, when the derived constructor has filled its fields, so that prefilled values
    // count as the starting state and closing an untouched window asks nothing.
    m_saved.take(this);
}

// QDialog routes Esc and the frame's close button here too, so one override covers them all. The
// base reject() runs only when allowClose() agrees; otherwise the window stays open with its text.
void StudentNoteDialog::reject()
{
    if (UnsavedChanges::allowClose(hasUnsavedChanges(), [this] { return store(); }))
        QDialog::reject();
}

bool StudentNoteDialog::addRow(const QList<QPair<QString, QVariant>>& values)
{
    try {
        // AddNew() starts a pending row, setField() fills it and Update() writes it; the order
        // matters.
        m_rows->AddNew();
        m_rows->setField(QStringLiteral("id"), NewId());
        m_rows->setField(QStringLiteral("studentid"), studentid->text());
        for (const auto& [column, value] : values)
            m_rows->setField(column, value);
        m_rows->Update();
    } catch (const DbError& error) {
        // Drops the pending row, so that the set is not left in the middle of an add and the next
        // attempt can start afresh. The false result tells store() to leave the typed fields
        // alone.
        m_rows->CancelUpdate();
        Messages::show(error.message(), QString(), Messages::Icon::Warning);
        return false;
    }
    return true;
}

void StudentNoteDialog::Command2_Click()
{
    AdminWindows::deleteCurrentRow(DataGrid1);
}
