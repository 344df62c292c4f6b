/*
 * Runs the analysis of one paper and spreads its result over labels, two tables and three charts.
 * MyConndb stores the analysis in m_result, and the show methods, the report and the workbook all
 * read from there without querying again. Printing and exporting therefore give the figures of the
 * last analysis. The widgets come from buildLayout, which the constructor calls before it connects
 * the buttons.
 */
#include "examadmin/grading/shijuanfenxi.h"

#include "common/db/DbError.h"
#include "common/db/Recordset.h"
#include "common/db/Settings.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/ReportPreview.h"
#include "common/util/Messages.h"
#include "examadmin/grading/AnalysisCharts.h"
#include "examadmin/grading/AnalysisReport.h"
#include "examadmin/grading/AnalysisText.h"
#include "examadmin/grading/AnalysisWorkbook.h"
#include "examadmin/shell/AdminWindows.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>

#include <QtCharts/QChartView>

namespace {

// Backgrounds for what needs attention and for right answers; the legend under the tabs explains
// the red one.
const QColor kDoubtful(0xFF, 0xE0, 0xE0);
const QColor kRight(0xD8, 0xF0, 0xD8);

QTableWidgetItem* cell(const QString& text, bool number)
{
    auto* item = new QTableWidgetItem(text);
    // The editable flag is left out, so the cell can be selected but not changed.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

// The printer is made once and kept as long as the window, so each report is opened with the same
// printer object.
shijuanfenxi::shijuanfenxi(QWidget* parent)
    : QWidget(parent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("shijuanfenxi"));
    setWindowTitle(QStringLiteral("试卷分析"));
    AdminWindows::makeWindow(this, [this] { close(); });
    buildLayout();
    connect(dayin, &QPushButton::clicked, this, &shijuanfenxi::dayin_Click);
    connect(daochu, &QPushButton::clicked, this, &shijuanfenxi::daochu_Click);
    connect(tuichu, &QPushButton::clicked, this, &QWidget::close);
}

shijuanfenxi::~shijuanfenxi() = default;

// The paper number must already be in shitimuluid. The filter's text and its values are handed on
// separately, so the values stay bound parameters. A database error ends the method with a message
// before any of the show methods runs.
void shijuanfenxi::MyConndb(const SqlFilter& results)
{
    const QString paper = shitimuluid->text();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_result = PaperAnalysis::analyse(paper, results.sql(), results.values());
        const RecordsetPtr row = OpenRecordset(
            QStringLiteral("select shitimiaoshu from shitimulu where id = ?"), {paper});
        // A paper without a row gets an empty description, since there is no record to read the
        // field from.
        shitimiaoshu->setText(row->RecordCount() > 0
                                  ? row->Fields(QStringLiteral("shitimiaoshu")).toString()
                                  : QString());
    } catch (const DbError& error) {
        QApplication::restoreOverrideCursor();
        Messages::show(error.message(), QString(), Messages::Icon::Warning);
        return;
    }
    showFigures();
    showQuestions();
    showChoices();
    showCharts();
    QApplication::restoreOverrideCursor();
}

QString shijuanfenxi::reportTitle() const
{
    return shitimiaoshu->text() + QStringLiteral("试卷分析");
}

void shijuanfenxi::showFigures()
{
    const auto figures = AnalysisText::paperFigures(m_result);
    // Entry 0 is the paper's number, which has its own box above, so figure i belongs to label i -
    // 1. Testing both sizes keeps the loop within the shorter list.
    for (int i = 1; i < figures.size() && i <= tongji.size(); ++i)
        tongji.at(i - 1)->setText(figures.at(i).second);
}

void shijuanfenxi::showQuestions()
{
    fenxibiao->clearContents();
    fenxibiao->setRowCount(int(m_result.questions.size()));
    for (int i = 0; i < m_result.questions.size(); ++i) {
        const PaperAnalysis::Question& q = m_result.questions.at(i);
        const QStringList texts = AnalysisText::questionRow(q, i + 1);
        const bool doubtful = !q.doubts().isEmpty();
        for (int c = 0; c < texts.size(); ++c) {
            // Every column is right-aligned as a number except the second and the last, which hold
            // text. With ten columns these are 1 and 9.
            QTableWidgetItem* item = cell(texts.at(c), c != 1 && c != texts.size() - 1);
            if (doubtful)
                item->setBackground(kDoubtful);
            // The table takes ownership of the item.
            fenxibiao->setItem(i, c, item);
        }
    }
}

void shijuanfenxi::showChoices()
{
    xuanzebiao->clearContents();
    // Rows are added one by one below, because only choice questions get one and their number
    // isn't known yet.
    xuanzebiao->setRowCount(0);
    for (int i = 0; i < m_result.questions.size(); ++i) {
        const PaperAnalysis::Question& q = m_result.questions.at(i);
        if (!q.isChoice())
            continue;
        const int row = xuanzebiao->rowCount();
        xuanzebiao->insertRow(row);
        // The number is the question's place in the whole paper, not the table row: if questions 1
        // and 3 are choice questions, rows 0 and 1 show 1 and 3.
        xuanzebiao->setItem(row, 0, cell(QString::number(i + 1), true));
        xuanzebiao->setItem(row, 1, cell(q.type, false));
        for (int c = 0; c < 6; ++c) {
            QTableWidgetItem* item = cell(AnalysisText::choiceCell(q, c), true);
            // A right choice counts only if it was offered. It is tested first, so it stays green
            // even when the second test would also hold.
            if (q.correct[c] && q.offered[c])
                item->setBackground(kRight);
            else if (q.drawsMoreThanRight(c))
                item->setBackground(kDoubtful);
            // The six choices fill columns 2 to 7, which leaves 8 and 9 for the two cells after
            // the loop.
            xuanzebiao->setItem(row, 2 + c, item);
        }
        xuanzebiao->setItem(row, 8, cell(QString::number(q.unanswered), true));
        xuanzebiao->setItem(row, 9, cell(AnalysisText::rightChoices(q), false));
    }
}

void shijuanfenxi::showCharts()
{
    // A view owns the chart it shows but lets go of the one it showed before.
    const QList<QPair<QChartView*, QChart*>> charts{
        {zongfentu, AnalysisCharts::histogram(m_result)},
        {qufendutu, AnalysisCharts::facilityAndDiscrimination(m_result)},
        {banjitu, AnalysisCharts::classes(m_result)},
    };
    for (const auto& [view, chart] : charts) {
        // Holds the old chart until the end of this pass, so it is deleted only after setChart has
        // taken it out of the view. On the first call this is the empty chart a QChartView starts
        // with.
        std::unique_ptr<QChart> before(view->chart());
        view->setChart(chart);
    }
}

void shijuanfenxi::dayin_Click()
{
    const ReportEngine report =
        AnalysisReport::engine(m_result, reportTitle(), Settings::schoolName());
    // The preview borrows the printer; the window keeps owning it.
    ReportPreview::open(report, this, m_printer.get());
}

void shijuanfenxi::daochu_Click()
{
    QString path = FileDialogs::getSaveFileName(this, QStringLiteral("导出Excel"),
                                                QStringLiteral("Excel 工作簿 (*.xlsx)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // "result" becomes "result.xlsx" and "result.XLSX" stays as it is, but "result.xls" becomes
    // "result.xls.xlsx".
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    const QString failure = AnalysisWorkbook::write(path, m_result);
    if (!failure.isEmpty())
        Messages::show(failure, QString(), Messages::Icon::Warning);
}
