#pragma once

#include "common/db/Recordset.h"
#include "common/ui/RecordsetModel.h"
#include "common/ui/UnsavedChanges.h"

#include <QDialog>

class DataGrid;
class QGridLayout;
class QLineEdit;
class QPushButton;

// What the comment window and the reward window share: modal over the record
// editor, the student's number and name shown read-only at the top, the
// student's rows of the window's table in a grid at the bottom, and the
// commands "保存(&S)", "删除(&D)" and "退出(&X)".
class StudentNoteDialog : public QDialog
{
    Q_OBJECT

public:
    QLineEdit* studentid = nullptr;
    QLineEdit* myname = nullptr;
    DataGrid* DataGrid1 = nullptr;
    QPushButton* Command1 = nullptr; // "保存(&S)"
    QPushButton* Command2 = nullptr; // "删除(&D)"
    QPushButton* Command3 = nullptr; // "退出(&X)"

    // "保存(&S)": stores a row from the window's fields.
    void Command1_Click() { store(); }
    // "删除(&D)": deletes the grid's current row after asking; nothing
    // happens on an empty list.
    void Command2_Click();

    // 退出, Esc and the frame: with unsaved typing, asks first.
    void reject() override;

protected:
    // Stores a row from the window's fields; false when it was refused.
    virtual bool store() = 0;
    // True when something typed is not stored.
    virtual bool hasUnsavedChanges() const { return m_saved.differs(this); }

    // The window `name` with its caption, on the student's rows of `table`.
    StudentNoteDialog(const char* name, const QString& caption, const QString& table,
                      const QString& studentId, const QString& studentName, QWidget* parent);

    // A grid for the window's fields; its first row holds the student's
    // number and name.
    QGridLayout* fieldGrid();
    // Makes the grid of the student's rows and the commands, and lays out
    // the fields above the commands (after the hint, when given) above the
    // grid.
    void layOut(QGridLayout* fields, const QList<GridColumn>& columns,
                QWidget* commandHint = nullptr);
    // Stores a row for the student with a new id and these column values;
    // false, after saying why, when the database refuses it.
    bool addRow(const QList<QPair<QString, QVariant>>& values);

    RecordsetPtr m_rows;
    // The fields as they were when the window opened or last stored.
    UnsavedChanges::Snapshot m_saved;
};
