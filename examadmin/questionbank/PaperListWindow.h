#pragma once

#include "common/db/Recordset.h"
#include "common/ui/DataGrid.h"

#include <QWidget>

class QPushButton;

// What both paper windows share: the list of papers and five commands, of
// which the third and the fourth hand the list's current paper on to the
// question editor ("输入当前考试项的题目") and to paper printing, and the
// fifth closes the window.
class PaperListWindow : public QWidget
{
    Q_OBJECT

public:
    DataGrid* DataGrid1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr; // deletes the current paper
    QPushButton* Command3 = nullptr; // "输入当前考试项的题目"
    QPushButton* Command4 = nullptr; // paper printing
    QPushButton* Command5 = nullptr; // closes the window
    QPushButton* daochu = nullptr;   // "导出试题(&E)...": the paper's questions to a file
    QPushButton* daoru = nullptr;    // "导入试题(&I)...": questions from a file into the paper

    virtual void Command1_Click() = 0;
    virtual void Command2_Click() = 0;
    // The question editor (reusing an open one) on the questions of the
    // list's current paper; nothing without one.
    void Command3_Click();
    // Paper printing for the list's current paper, when that window is part
    // of the program; nothing without a current paper.
    void Command4_Click();
    // Writes the current paper's questions to a Moodle XML file (.xml) or a
    // GIFT text, as the chosen name ends, and says how many went out.
    void daochu_Click();
    // The question import for the list's current paper.
    void daoru_Click();

protected:
    using QWidget::QWidget;

    // Makes the list and the five commands with their captions, in this
    // order, and the export and import commands; Command4 stays disabled while paper printing is
    // not part of the program. The list shows the window's leading columns, then the paper's grade,
    // teacher, level, time written, subject, exam type and total, then the window's trailing
    // columns.
    void makeListAndCommands(const QList<GridColumn>& leading, const QList<GridColumn>& trailing,
                             const QStringList& captions);
    // True when the list shows a paper and one of its rows is current.
    bool hasCurrent() const;

    RecordsetPtr m_papers;
};
