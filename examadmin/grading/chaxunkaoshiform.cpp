/*
 * Runs the window that searches exam results, lists them in a grid and leads on to grading, paper
 * analysis, the printed report and the Excel export. A completed search keeps its statement and
 * its filters. The report and the reread after grading run that statement again, and the analysis
 * uses those filters, so inputs changed since the search do not affect which results they cover.
 * Grading and analysis start from the grid's current record, while the export writes the set the
 * grid holds.
 */
#include "examadmin/grading/chaxunkaoshiform.h"

#include "common/db/Settings.h"
#include "common/ui/DataGrid.h"
#include "common/ui/DatePicker.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/ListFill.h"
#include "common/ui/ReportLayouts.h"
#include "common/ui/ReportPreview.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/grading/ResultsQuery.h"
#include "examadmin/grading/ResultsWorkbook.h"
#include "examadmin/grading/pingjuan.h"
#include "examadmin/grading/shijuanfenxi.h"
#include "examadmin/shell/AdminWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace {

const QString kDateShown = QStringLiteral("yyyy/MM/dd");

} // namespace

chaxunkaoshiform::chaxunkaoshiform(QWidget* parent)
    : QWidget(parent), m_query(ResultsQuery::selectText()),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("chaxunkaoshiform"));
    setWindowTitle(QStringLiteral("查询"));
    AdminWindows::makeWindow(this, [this] { close(); });
    buildLayout();

    fillLists();
    // The server's clock is read once for all three fields, so they agree even around midnight and
    // do not depend on the workstation's date.
    const QDate today = Clock::GetServerTime().date();
    kaoshiriqi->setValue(today);
    jieshuriqi->setValue(today);
    kaoshishijian->setText(today.toString(kDateShown));
    // The report date follows the start date the user picks. An invalid date leaves the previous
    // text in place.
    connect(kaoshiriqi, &DatePicker::userChanged, this, [this](const QDate& date) {
        if (date.isValid())
            kaoshishijian->setText(date.toString(kDateShown));
    });

    connect(Command1, &QPushButton::clicked, this, &chaxunkaoshiform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &chaxunkaoshiform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &chaxunkaoshiform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &chaxunkaoshiform::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &QWidget::close);
    connect(Command6, &QPushButton::clicked, this, &chaxunkaoshiform::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &chaxunkaoshiform::Command7_Click);
    // A negative row stands for no record, so it opens nothing.
    connect(DataGrid1, &DataGrid::rowDoubleClicked, this, [this](int row) {
        if (row >= 0)
            Command2_Click();
    });

    // Enter on a listed result grades it, as a double-click does.
    auto* gradeKey = new QShortcut(QKeySequence(Qt::Key_Return), DataGrid1);
    // The shortcut works only while the grid itself has the focus, so Return pressed in a filter
    // field does not open grading.
    gradeKey->setContext(Qt::WidgetShortcut);
    connect(gradeKey, &QShortcut::activated, this, &chaxunkaoshiform::Command2_Click);

    // The first search reads the filter fields, so it must come after the lists and dates have
    // been filled.
    Command1_Click();
    DataGrid1->setFocus();
}

chaxunkaoshiform::~chaxunkaoshiform() = default;

void chaxunkaoshiform::fillLists()
{
    // Each entry pairs a combo box with the table that feeds it and the column whose values it
    // offers.
    const QList<QPair<QComboBox*, QPair<const char*, const char*>>> lists{
        {kemu, {"kebie", "kebiemingcheng"}},
        {nianji, {"nianji", "nianjimingcheng"}},
        {banji, {"banji", "banjimingcheng"}},
        {dangqianzhuangtai, {"zhuangtaifenlei", "zhuangtaimingcheng"}},
    };
    for (const auto& list : lists) {
        // Table and column names are the fixed ones above.
        const QString column = QString::fromLatin1(list.second.second);
        const RecordsetPtr rs =
            OpenRecordset(QStringLiteral("select * from ") +
                          QString::fromLatin1(list.second.first) + QStringLiteral(" order by id"));
        FillListFromRecordset(list.first, *rs, column);
    }
}

void chaxunkaoshiform::Command1_Click()
{
    // The dates are checked only when the date filter is ticked, so an unfinished date that is not
    // in use does not block a search.
    if (kaoshiriqicheck->isChecked() && !DatePicker::confirmAll(this))
        return;
    ResultsFilters f;
    f.riqiOn = kaoshiriqicheck->isChecked();
    f.kaoshiriqi = kaoshiriqi->value();
    f.jieshuriqi = jieshuriqi->value();
    f.nianjiOn = nianjiCheck->isChecked();
    f.nianji = nianji->currentText();
    f.banjiOn = banjiCheck->isChecked();
    f.banji = banji->currentText();
    f.kemuOn = kemuCheck->isChecked();
    f.kemu = kemu->currentText();
    f.kaoshimiaoshuOn = kaoshimiaoshuCheck->isChecked();
    f.kaoshimiaoshu = kaoshimiaoshu->text();
    f.shitimuluidOn = shtimuuidCheck->isChecked();
    f.shitimuluid = shitimuluid->text();
    f.shifoupingjuanOn = shifoupingjuanCheck->isChecked();
    f.shifoupingjuan = shifoupingjuan->currentText();
    f.dangqianzhuangtaiOn = dangqianzhuangtaiCheck->isChecked();
    f.dangqianzhuangtai = dangqianzhuangtai->currentText();

    const SqlFilter query = ResultsQuery::build(f);
    // With nothing ticked the search stops here, and the grid, m_query and m_filters stay as the
    // last search left them.
    if (query.isEmpty()) {
        Messages::show(QStringLiteral("请选择至少一个查询项目！"));
        return;
    }
    const RecordsetPtr results = query.open();
    // Statement and filters are replaced together, past both early returns, so that they describe
    // the list shown in the grid.
    m_query = query;
    m_filters = f;
    DataGrid1->setRecordset(results);
    // An empty result still replaces the list, but the description and report title keep their
    // texts.
    if (results->RecordCount() == 0)
        return;
    results->MoveFirst();
    const QVariant description = results->Fields(QStringLiteral("shitimiaoshu"));
    // The first result's description fills the search field and the report title. If 期中 was typed
    // and the first hit is 期中考试, the field becomes 期中考试 and the title 期中考试学生成绩表. m_filters still
    // holds 期中, so the analysis covers what was listed; the next search uses the longer text.
    if (!description.isNull() && !description.toString().isEmpty()) {
        kaoshimiaoshu->setText(description.toString());
        baobiaobiaoti->setText(ResultsQuery::titleFor(description.toString()));
    }
}

// Gives the grid's own recordset, standing on its current record, or null when the caller should
// stop. Without a current record it returns null silently; the refusal is shown only when the
// record has no paper id.
RecordsetPtr chaxunkaoshiform::currentOnlineResult(const QString& refusal)
{
    const RecordsetPtr results = DataGrid1->recordset();
    if (!results || results->RecordCount() == 0 || results->isBOF() || results->isEOF())
        return nullptr;
    if (results->Fields(QStringLiteral("shitimuluid")).toString().isEmpty()) {
        Messages::show(refusal);
        return nullptr;
    }
    return results;
}

void chaxunkaoshiform::Command2_Click()
{
    const RecordsetPtr results =
        currentOnlineResult(QStringLiteral("该考试不是网上考试，无法查看试卷！"));
    if (!results)
        return;
    const QString paper = results->Fields(QStringLiteral("shitimuluid")).toString();
    // The cast relies on the name and the factory belonging together: the window opened as
    // "pingjuan" must be of that class.
    auto* window = static_cast<pingjuan*>(
        AdminWindows::open(QStringLiteral("pingjuan"),
                           [](QWidget* parent) -> QWidget* { return new pingjuan(parent); }));
    window->shitimuluid->setText(paper);
    window->kaoshirenxuehao->setText(results->Fields(QStringLiteral("studentid")).toString());
    window->kaoshiID->setText(results->Fields(QStringLiteral("id")).toString());
    // If open() hands back a window that is already connected, the unique connection prevents a
    // second one, so a stored result rereads the list once. This needs a member function as the
    // slot; Qt cannot compare lambdas.
    connect(window, &pingjuan::resultStored, this, &chaxunkaoshiform::rereadResults,
            Qt::UniqueConnection);
    window->MyConndb();
}

void chaxunkaoshiform::rereadResults()
{
    // The last query again, so the list, its report and its export agree
    // with what is stored.
    DataGrid1->reread(m_query.open());
}

void chaxunkaoshiform::Command7_Click()
{
    const RecordsetPtr results =
        currentOnlineResult(QStringLiteral("该考试不是网上考试，无法进行试卷分析！"));
    if (!results)
        return;
    auto* window = AdminWindows::open<shijuanfenxi>();
    window->shitimuluid->setText(results->Fields(QStringLiteral("shitimuluid")).toString());
    // The paper id comes from the current record, but the results come from the filters of the
    // last search, not from what the fields show now.
    window->MyConndb(ResultsQuery::analysed(m_filters));
}

void chaxunkaoshiform::Command3_Click()
{
    ReportEngine report(ReportLayouts::chengjiReport(Settings::schoolName()));
    report.setLabel(QStringLiteral("title"), baobiaobiaoti->text());
    report.setLabel(QStringLiteral("date"), kaoshishijian->text());
    // Runs the last search's statement again instead of lending out the grid's set, whose current
    // record decides what is graded. Title and date, by contrast, are taken from the fields as
    // they stand.
    report.setRecordset(m_query.open());
    ReportPreview::open(report, this, m_printer.get());
}

void chaxunkaoshiform::Command4_Click()
{
    // The choice is stored in the printer object that the report preview is given, so it holds for
    // later reports from this window.
    FileDialogs::choosePrinter(this, *m_printer);
}

void chaxunkaoshiform::Command6_Click()
{
    const RecordsetPtr results = DataGrid1->recordset();
    if (!results)
        return;
    QString path = FileDialogs::getSaveFileName(this, QStringLiteral("导出Excel"),
                                                QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (path.isEmpty())
        return;
    // A name typed without the ending gets it, so 成绩 becomes 成绩.xlsx, while 成绩.XLSX is kept as
    // typed.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    // The grid's columns are passed along, so the sheet has the same headings in the same order. A
    // message appears only on failure.
    const QString failure = ResultsWorkbook::write(path, *results, DataGrid1->columns());
    if (!failure.isEmpty())
        Messages::show(failure, QString(), Messages::Icon::Warning);
}
