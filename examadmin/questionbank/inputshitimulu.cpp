/*
 * Lets the user enter new exam papers on the left and correct or delete existing ones in the grid
 * on the right. The constructor builds the fields, fills the value lists and opens the catalogue;
 * the grid and savePaper then work on the same recordset, m_papers. Saving and closing share
 * savePaper, whose result tells closeEvent whether the save succeeded. The description field
 * doubles as the sign of an unsaved paper: a successful save empties it, and closing looks at
 * nothing else.
 */
#include "examadmin/questionbank/inputshitimulu.h"

#include "common/app/ProcessValues.h"
#include "common/db/DbError.h"
#include "common/ui/DataGrid.h"
#include "common/ui/UnsavedChanges.h"
#include "common/util/Messages.h"
#include "examadmin/questionbank/BankWidgets.h"
#include "examadmin/questionbank/PaperCatalog.h"
#include "examadmin/shell/AdminWindows.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

inputshitimulu::inputshitimulu(QWidget* parent) : PaperListWindow(parent)
{
    using namespace BankWidgets;
    setObjectName(QStringLiteral("inputshitimulu"));
    setWindowTitle(QStringLiteral("输入试题目录"));
    AdminWindows::makeWindow(this, [this] { close(); });

    shitimiaoshu = textField("shitimiaoshu", this);
    nianji = valueList("nianji", this);
    timukebie = valueList("timukebie", this);
    kaoshileixing = valueList("kaoshileixing", this);
    kaoshijibie = valueList("kaoshijibie", this);
    // The levels are supplied by PaperCatalog; the other value lists are filled from database
    // tables further down.
    kaoshijibie->addItems(PaperCatalog::levels());
    kaoshifaqidanwei = textField("kaoshifaqidanwei", this);
    kaoshizhixingdanwei = textField("kaoshizhixingdanwei", this);
    jigefenshu = textField("jigefenshu", this);
    lianghaofenshu = textField("lianghaofenshu", this);
    youxiufenshu = textField("youxiufenshu", this);
    zongfenshu = textField("zongfenshu", this);
    kaoshishijian = textField("kaoshishijian", this);
    chutilaoshi = textField("chutilaoshi", this);
    Label14 = new QLabel(
        QStringLiteral("说明：请使用TAB键切换输入域。在右边的数据列表中也可以对数据进行修改。"),
        this);
    Label14->setObjectName(QStringLiteral("Label14"));
    Label14->setWordWrap(true);

    // Precedes the first use of DataGrid1 and the command buttons, which the layout below places.
    // The pairs join a visible caption to the field name it stands for.
    makeListAndCommands({{QStringLiteral("试题描述"), QStringLiteral("shitimiaoshu")}},
                        {{QStringLiteral("及格分数线"), QStringLiteral("jigefenshu")},
                         {QStringLiteral("良好分数线"), QStringLiteral("lianghaofenshu")},
                         {QStringLiteral("优秀分数线"), QStringLiteral("youxiufenshu")},
                         {QStringLiteral("考试时间"), QStringLiteral("kaoshishijian")}},
                        {QStringLiteral("保存(&S)"), QStringLiteral("删除(&D)"),
                         QStringLiteral("输入当前考试项的题目"),
                         QStringLiteral("生成当前考试的试卷"), QStringLiteral("退出(&X)")});
    // Allows papers to be corrected directly in the list, as Label14 tells the user.
    DataGrid1->setEditable(true);

    auto* fields = new QGridLayout;
    const QList<QPair<QString, QWidget*>> rows{
        {QStringLiteral("考试描述："), shitimiaoshu},
        {QStringLiteral("考试年级："), nianji},
        {QStringLiteral("考试科别："), timukebie},
        {QStringLiteral("试题类型："), kaoshileixing},
        {QStringLiteral("考试级别："), kaoshijibie},
        {QStringLiteral("考试发起单位："), kaoshifaqidanwei},
        {QStringLiteral("考试执行单位："), kaoshizhixingdanwei},
        {QStringLiteral("及格分数线："), jigefenshu},
        {QStringLiteral("良好分数线："), lianghaofenshu},
        {QStringLiteral("优秀分数线："), youxiufenshu},
        {QStringLiteral("总分数："), zongfenshu},
        {QStringLiteral("考试时间："), kaoshishijian},
        {QStringLiteral("出题老师："), chutilaoshi},
    };
    for (int r = 0; r < rows.size(); ++r) {
        fields->addWidget(caption(rows[r].first, this), r, 0);
        fields->addWidget(rows[r].second, r, 1);
    }
    // Row 11 is the place of kaoshishijian in the list above, counted from 0, so the unit stands
    // next to the exam time. Inserting a field before it means changing this number.
    fields->addWidget(new QLabel(QStringLiteral("分钟"), this), 11, 2);
    fields->setColumnStretch(1, 1);
    shitimiaoshu->setMinimumWidth(220);

    auto* commands = new QGridLayout;
    commands->addWidget(Command1, 0, 0);
    commands->addWidget(Command2, 0, 1);
    commands->addWidget(Command5, 0, 2);
    // The two long captions span the three columns used by the short buttons above them.
    commands->addWidget(Command3, 1, 0, 1, 3);
    commands->addWidget(Command4, 2, 0, 1, 3);
    commands->addWidget(daochu, 3, 0);
    commands->addWidget(daoru, 3, 1, 1, 2);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(Label14);
    left->addLayout(commands);
    left->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(DataGrid1, 1);
    resize(1200, 600);

    // Follows the window from the fields through the buttons to the grid. Command5 comes before
    // Command3 because it sits in the first button row.
    QWidget* order[] = {shitimiaoshu,
                        nianji,
                        timukebie,
                        kaoshileixing,
                        kaoshijibie,
                        kaoshifaqidanwei,
                        kaoshizhixingdanwei,
                        jigefenshu,
                        lianghaofenshu,
                        youxiufenshu,
                        zongfenshu,
                        kaoshishijian,
                        chutilaoshi,
                        Command1,
                        Command2,
                        Command5,
                        Command3,
                        Command4,
                        daochu,
                        daoru,
                        DataGrid1};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Enter moves on from these six fields; the remaining ones are left out of the list and are
    // reached with Tab.
    AdminWindows::enterMovesFocus(
        {shitimiaoshu, nianji, timukebie, jigefenshu, lianghaofenshu, youxiufenshu});

    fillFromTable(timukebie, QStringLiteral("kebie"), QStringLiteral("kebiemingcheng"));
    fillFromTable(nianji, QStringLiteral("nianji"), QStringLiteral("nianjimingcheng"));
    fillFromTable(kaoshileixing, QStringLiteral("kaoshileixing"),
                  QStringLiteral("kaoshileixingmingcheng"));
    // Kept as a member because savePaper adds to this same recordset and Command2_Click reads the
    // selected paper from it.
    m_papers = PaperCatalog::openAll();
    DataGrid1->setRecordset(m_papers);
    // A starting value that the user may overwrite; savePaper takes whatever the field holds.
    chutilaoshi->setText(ProcessValues::CurrentUserName);
}

// The result can be dropped, since savePaper reports a failure itself.
void inputshitimulu::Command1_Click()
{
    savePaper();
}

// Copies the fields into a NewPaper as plain text, scores and time included, and lets
// PaperCatalog::create add it. Returns false after telling the user why the paper was not stored,
// with the fields left as typed.
bool inputshitimulu::savePaper()
{
    PaperCatalog::NewPaper paper;
    paper.shitimiaoshu = shitimiaoshu->text();
    paper.kaoshinianji = nianji->currentText();
    paper.timukebie = timukebie->currentText();
    paper.kaoshileixing = kaoshileixing->currentText();
    paper.kaoshijibie = kaoshijibie->currentText();
    paper.kaoshifaqidanwei = kaoshifaqidanwei->text();
    paper.kaoshizhixingdanwei = kaoshizhixingdanwei->text();
    paper.jigefenshu = jigefenshu->text();
    paper.lianghaofenshu = lianghaofenshu->text();
    paper.youxiufenshu = youxiufenshu->text();
    paper.zongfenshu = zongfenshu->text();
    paper.kaoshishijian = kaoshishijian->text();
    paper.chutilaoshi = chutilaoshi->text();
    try {
        PaperCatalog::create(*m_papers, paper);
    } catch (DbError& error) {
        // The recordset is shared with the grid, so the half-made addition is withdrawn before
        // anything else uses it.
        m_papers->CancelUpdate();
        // Names the paper in the error, so the message says which one failed; this is why the
        // error is caught by non-const reference.
        error.setRecord(QStringLiteral("试卷“%1”").arg(paper.shitimiaoshu));
        Messages::show(error.message(QStringLiteral("这份试卷没有保存")), QString(),
                       Messages::Icon::Warning);
        return false;
    }
    // Just the description is cleared. Grade, subject and scores stay for the next paper of the
    // same series, and the empty field lets the window close without a question.
    shitimiaoshu->clear();
    shitimiaoshu->setFocus();
    return true;
}

void inputshitimulu::closeEvent(QCloseEvent* event)
{
    // A description of blanks alone counts as empty after trimming, so it does not hold up
    // closing. The other fields are not considered, as some carry preset values.
    if (!UnsavedChanges::allowClose(!shitimiaoshu->text().trimmed().isEmpty(),
                                    [this] { return savePaper(); })) {
        event->ignore();
        return;
    }
    PaperListWindow::closeEvent(event);
}

void inputshitimulu::Command2_Click()
{
    if (!hasCurrent())
        return;
    // Read before the deletion, while the row is still current, because the error message needs
    // the name.
    const QString paper = m_papers->Fields(QStringLiteral("shitimiaoshu")).toString();
    try {
        DataGrid1->deleteCurrentRow();
    } catch (DbError& error) {
        error.setRecord(QStringLiteral("试卷“%1”").arg(paper));
        Messages::show(error.message(QStringLiteral("没有删除")), QString(),
                       Messages::Icon::Warning);
        // After a failed deletion the list is read afresh and bound to the grid again, replacing a
        // recordset that may be left in the middle of the operation.
        m_papers = PaperCatalog::openAll();
        DataGrid1->setRecordset(m_papers);
    }
}
