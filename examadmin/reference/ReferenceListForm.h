#pragma once

#include "common/db/Recordset.h"

#include <QList>
#include <QString>
#include <QWidget>

class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;

// What sets one reference list apart from the others.
struct ReferenceList
{
    QString windowName; // inputnianji, inputbanji, inputkebie, inputzhuanyeForm
    QString caption;    // the window's caption
    QString table;      // nianji, banji, kebie, zhuanye
    QString nameColumn; // the column that holds the names
    QString label;      // the label above Text1
    QString heading;    // the heading of the names in the grid
    QString saveCaption;
    QString deleteCaption;

    // The four lists.
    static const QList<ReferenceList>& all();
    // The list of a window name, or nullptr.
    static const ReferenceList* byWindow(const QString& windowName);
};

// The maintenance window of one reference list (grades, classes, subjects,
// majors): names are added and deleted; other windows offer them in their
// drop-down lists and copy the chosen text.
class ReferenceListForm : public QWidget
{
    Q_OBJECT

public:
    ReferenceListForm(const ReferenceList& list, QWidget* parent = nullptr);

    const ReferenceList& list() const { return m_list; }

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr; // save
    QPushButton* Command2 = nullptr; // delete
    QPushButton* Command3 = nullptr; // "退出"
    DataGrid* DataGrid1 = nullptr;

    // Adds the name in Text1 as a new row.
    void Command1_Click();
    // Deletes the grid's current row at once, without asking.
    void Command2_Click();

private:
    ReferenceList m_list;
    RecordsetPtr m_rows;
};
