/*
 * Builds a window that finds papers and deletes them. The constructor pairs five check boxes with
 * inputs, arranges them around the grid and the command buttons, and starts with an empty result.
 * A search replaces m_papers, and a deletion works on that same set. The grid is given each new
 * set at once, so its row numbers are also row numbers of m_papers, which the deletion relies on.
 */
#include "examadmin/questionbank/chaxunshitimulu.h"

#include "common/db/DbError.h"
#include "common/ui/DataGrid.h"
#include "common/util/Messages.h"
#include "examadmin/questionbank/BankWidgets.h"
#include "examadmin/questionbank/PaperCatalog.h"
#include "examadmin/shell/AdminWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

chaxunshitimulu::chaxunshitimulu(QWidget* parent) : PaperListWindow(parent)
{
    using namespace BankWidgets;
    setObjectName(QStringLiteral("chaxunshitimulu"));
    setWindowTitle(QStringLiteral("查询试题"));
    AdminWindows::makeWindow(this, [this] { close(); });

    kemuCheck = checkBox("kemuCheck", QStringLiteral("科目"), this);
    kebie = valueList("kebie", this);
    nianjiCheck = checkBox("nianjiCheck", QStringLiteral("年级"), this);
    nianji = valueList("nianji", this);
    tihaoCheck = checkBox("tihaoCheck", QStringLiteral("题号："), this);
    id = textField("id", this);
    kaoshileixingCheck = checkBox("kaoshileixingCheck", QStringLiteral("考试类型"), this);
    kaoshileixing = valueList("kaoshileixing", this);
    shitimiaoshuCheck = checkBox("shitimiaoshuCheck", QStringLiteral("考试描述"), this);
    shitimiaoshu = textField("shitimiaoshu", this);

    // Has to come before the layouts, which use DataGrid1 and the command buttons; the constructor
    // itself creates neither.
    makeListAndCommands({{QStringLiteral("试卷号"), QStringLiteral("id")},
                         {QStringLiteral("试卷描述"), QStringLiteral("shitimiaoshu")}},
                        {},
                        {QStringLiteral("查询(&Q)"), QStringLiteral("删除"),
                         QStringLiteral("输入当前考试项的题目"),
                         QStringLiteral("生成当前考试的Word格式试卷"), QStringLiteral("ESC退出")});

    auto* filters = new QGridLayout;
    filters->addWidget(kemuCheck, 0, 0);
    filters->addWidget(kebie, 0, 1);
    filters->addWidget(nianjiCheck, 0, 2);
    filters->addWidget(nianji, 0, 3);
    filters->addWidget(tihaoCheck, 0, 4);
    filters->addWidget(id, 0, 5);
    filters->addWidget(kaoshileixingCheck, 1, 0);
    filters->addWidget(kaoshileixing, 1, 1);
    filters->addWidget(shitimiaoshuCheck, 1, 2);
    filters->addWidget(shitimiaoshu, 1, 3, 1, 3);
    filters->addWidget(Command1, 0, 6, 2, 1);
    filters->setColumnStretch(3, 1);
    filters->setColumnStretch(5, 1);

    auto* commands = new QHBoxLayout;
    commands->addWidget(Command3);
    commands->addWidget(Command4);
    commands->addWidget(daochu);
    commands->addWidget(daoru);
    commands->addStretch(1);
    commands->addWidget(Command2);
    commands->addWidget(Command5);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(DataGrid1, 1);
    layout->addLayout(commands);
    resize(1000, 560);

    fillFromTable(kebie, QStringLiteral("kebie"), QStringLiteral("kebiemingcheng"),
                  QStringLiteral("Combo1"));
    fillFromTable(nianji, QStringLiteral("nianji"), QStringLiteral("nianjimingcheng"),
                  QStringLiteral("Combo2"));
    fillFromTable(kaoshileixing, QStringLiteral("kaoshileixing"),
                  QStringLiteral("kaoshileixingmingcheng"));
    // No paper is meant to have the id "0", so this gives the columns without rows: m_papers is
    // not null and the grid has a set to show before the first search.
    m_papers = OpenRecordset(QStringLiteral("select * from shitimulu where id = ?"),
                             {QStringLiteral("0")});
    DataGrid1->setRecordset(m_papers);
}

// Each of the five inputs is passed through ticked together with its own check box, so the box has
// a say in whether the input counts.
void chaxunshitimulu::Command1_Click()
{
    using BankWidgets::ticked;
    PaperCatalog::Search s;
    s.kebie = ticked(kemuCheck, kebie->currentText());
    s.nianji = ticked(nianjiCheck, nianji->currentText());
    s.id = ticked(tihaoCheck, id->text());
    s.kaoshileixing = ticked(kaoshileixingCheck, kaoshileixing->currentText());
    s.shitimiaoshu = ticked(shitimiaoshuCheck, shitimiaoshu->text());
    RecordsetPtr found = PaperCatalog::find(s);
    // Null means that no criterion was given; the previous result then stays in the grid. A search
    // that merely finds nothing returns a set without rows, which is shown like any other.
    if (!found) {
        Messages::show(QStringLiteral("请选择至少一个查询项目！"));
        return;
    }
    // Both have to change together, or Command2_Click would apply a grid row number to a different
    // set.
    m_papers = found;
    DataGrid1->setRecordset(m_papers);
}

void chaxunshitimulu::Command2_Click()
{
    if (!hasCurrent())
        return;
    if (!Messages::ask(QStringLiteral("您确认删除吗？")))
        return;
    // Kept in a variable because it is needed again after the deletion, to choose the next current
    // row.
    const int row = DataGrid1->currentRow();
    // deleteWithMembership receives only the set, so the set's current row decides which paper
    // goes; it has to be the one picked in the grid.
    m_papers->moveTo(row);
    try {
        // The grid follows the set: the row goes away with the paper.
        PaperCatalog::deleteWithMembership(*m_papers);
        // Deleting row 1 of 4 leaves 3, and qMin(1, 2) stays on 1, the paper that followed;
        // deleting row 3 gives qMin(3, 2), the new last one. With no rows left the bound would be
        // -1, so the move is skipped.
        if (m_papers->RecordCount() > 0)
            m_papers->moveTo(qMin(row, m_papers->RecordCount() - 1));
    } catch (const DbError& error) {
        // The error ends here as a message, and the window stays open.
        Messages::show(error.message(), QString(), Messages::Icon::Warning);
    }
}
