#pragma once

#include "common/db/Recordset.h"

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
    virtual void Command1_Click() = 0;
    // "删除(&D)": deletes the grid's current row after asking; nothing
    // happens on an empty list.
    void Command2_Click();

protected:
    // The window `name` with its caption, on the student's rows of `table`.
    StudentNoteDialog(const char* name, const QString& caption, const QString& table,
                      const QString& studentId, const QString& studentName, QWidget* parent);

    // A grid for the window's fields; its first row holds the student's
    // number and name.
    QGridLayout* fieldGrid();
    // Makes the grid of the student's rows and the commands, and lays out
    // the fields above the commands (after the hint, when given) above the
    // grid.
    void layOut(QGridLayout* fields, QWidget* commandHint = nullptr);
    // Stores a row for the student with a new id and these column values;
    // false, after saying why, when the database refuses it.
    bool addRow(const QList<QPair<QString, QVariant>>& values);

    RecordsetPtr m_rows;
};
