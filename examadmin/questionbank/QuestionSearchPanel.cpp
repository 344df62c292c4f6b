/*
 * Turns ticked filters into a question search and shows the rows with a preview of the current
 * one. A click on Command1 runs search, which passes the set to showResults; that binds it to the
 * grid and refreshes the preview. The grid and the preview share m_results, so the preview reads
 * whichever row the recordset is on. Other windows follow along through searched and results().
 */
#include "examadmin/questionbank/QuestionSearchPanel.h"

#include "common/ui/DataGrid.h"
#include "common/ui/RichTextField.h"
#include "common/util/Messages.h"
#include "examadmin/questionbank/BankWidgets.h"
#include "examadmin/questionbank/QuestionBank.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Creates the widgets, lays them out, fills the two drop-down lists from their tables and binds an
// empty result. The signals are connected last, when everything the handlers touch exists.
QuestionSearchPanel::QuestionSearchPanel(QWidget* parent) : QWidget(parent)
{
    using namespace BankWidgets;
    setObjectName(QStringLiteral("QuestionSearchPanel"));
    Check1 = checkBox("Check1", QStringLiteral("考试描述"), this);
    shitimiaoshu = textField("shitimiaoshu", this);
    Check2 = checkBox("Check2", QStringLiteral("年级"), this);
    nianji = valueList("nianji", this);
    Check3 = checkBox("Check3", QStringLiteral("测试知识点"), this);
    ceshizhishidian = textField("ceshizhishidian", this);
    kebieCheck = checkBox("kebieCheck", QStringLiteral("考试课程"), this);
    kebie = valueList("kebie", this);
    Command1 = command("Command1", QStringLiteral("查询(&Q)"), this);

    DataGrid1 = new DataGrid(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    DataGrid1->horizontalHeader()->setStretchLastSection(true);
    DataGrid1->setColumns({{QStringLiteral("考试描述"), QStringLiteral("shitimiaoshu"), {}, 150},
                           {QStringLiteral("试题类型"), QStringLiteral("shitileixing")},
                           {QStringLiteral("年级"), QStringLiteral("nianji")},
                           {QStringLiteral("测试知识点"), QStringLiteral("ceshizhishidian")}});
    shitineirong = new RichTextField(this);
    shitineirong->setObjectName(QStringLiteral("shitineirong"));
    shitineirong->setReadOnly(true);

    auto* filters = new QGridLayout;
    filters->addWidget(Check1, 0, 0);
    filters->addWidget(shitimiaoshu, 0, 1);
    filters->addWidget(Check2, 0, 2);
    filters->addWidget(nianji, 0, 3);
    filters->addWidget(Check3, 1, 0);
    filters->addWidget(ceshizhishidian, 1, 1);
    filters->addWidget(kebieCheck, 1, 2);
    filters->addWidget(kebie, 1, 3);
    // The button spans both filter rows in the column to their right.
    filters->addWidget(Command1, 0, 4, 2, 1);
    filters->setColumnStretch(1, 2);
    filters->setColumnStretch(3, 1);

    auto* preview = new QGroupBox(QStringLiteral("题目内容"), this);
    preview->setObjectName(QStringLiteral("Frame2"));
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->addWidget(shitineirong);

    auto* lists = new QHBoxLayout;
    lists->addWidget(DataGrid1, 3);
    lists->addWidget(preview, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filters);
    layout->addLayout(lists, 1);

    // The keyboard walks through the filters in reading order, each box just before its field, and
    // ends on the search button.
    setTabOrder(Check1, shitimiaoshu);
    setTabOrder(shitimiaoshu, Check2);
    setTabOrder(Check2, nianji);
    setTabOrder(nianji, Check3);
    setTabOrder(Check3, ceshizhishidian);
    setTabOrder(ceshizhishidian, kebieCheck);
    setTabOrder(kebieCheck, kebie);
    setTabOrder(kebie, Command1);

    fillFromTable(nianji, QStringLiteral("nianji"), QStringLiteral("nianjimingcheng"));
    // The preset stays visible only when the subject table is empty; otherwise the first subject
    // is selected.
    fillFromTable(kebie, QStringLiteral("kebie"), QStringLiteral("kebiemingcheng"),
                  QStringLiteral("Combo1"));
    // Gives the grid its set from the start, so results() is usable before the first search.
    showResults(QuestionBank::none());

    connect(Command1, &QPushButton::clicked, this, &QuestionSearchPanel::search);
    connect(DataGrid1, &DataGrid::currentRowChanged, this, &QuestionSearchPanel::showPreview);
    // Clicking the row that is already current need not change the row, so the click is connected
    // as well and loads the preview again.
    connect(DataGrid1, &DataGrid::rowClicked, this, &QuestionSearchPanel::showPreview);
}

// Collects the filters, runs the query and announces the count. A query that finds nothing still
// replaces the list and reports 0.
void QuestionSearchPanel::search()
{
    using BankWidgets::ticked;
    QuestionBank::Search s;
    // Text beside an unticked box is ignored, because ticked then gives no filter at all.
    s.shitimiaoshu = ticked(Check1, shitimiaoshu->text());
    s.nianji = ticked(Check2, nianji->currentText());
    s.ceshizhishidian = ticked(Check3, ceshizhishidian->text());
    s.kebie = ticked(kebieCheck, kebie->currentText());
    RecordsetPtr found = QuestionBank::find(s);
    // Leaving here, before showResults, keeps the previous list and preview on screen.
    if (!found) {
        Messages::show(QStringLiteral("请选择至少一个查询项目！"));
        return;
    }
    showResults(found);
    // Sent after the list is in place, so a receiver that calls results() sees the new rows.
    emit searched(found->RecordCount());
}

void QuestionSearchPanel::showResults(RecordsetPtr results)
{
    m_results = std::move(results);
    DataGrid1->setRecordset(m_results);
    // Cleared here because showPreview returns early for a set without rows and would leave the
    // old question's text standing.
    shitineirong->setEmpty();
    showPreview();
}

void QuestionSearchPanel::showPreview()
{
    // A field can be read only from a real row, so a missing set, an empty one, or a position
    // before the first or after the last row is left alone.
    if (!m_results || m_results->RecordCount() == 0 || m_results->isBOF() || m_results->isEOF())
        return;
    const QByteArray rtf = QuestionBank::richText(*m_results, QStringLiteral("shitineirong"));
    // A question without usable text must empty the field, or the preview would still show the row
    // before it.
    if (rtf.isEmpty())
        shitineirong->setEmpty();
    else
        shitineirong->setTextRtf(rtf);
}
