#pragma once

#include "common/db/SqlFilter.h"
#include "examadmin/grading/PaperAnalysis.h"

#include <QWidget>

#include <memory>

class QChartView;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTabWidget;
class QTableWidget;

// The paper analysis window "试卷分析": how each question of one paper
// worked over the handed-in attempts of a list of results. It shows the
// paper's figures, a table of the questions, the choices' counts and three
// charts, prints them as a report and exports them as a workbook. The
// results window opens it, fills `shitimuluid` and calls MyConndb with the
// results its filters select.
class shijuanfenxi : public QWidget
{
    Q_OBJECT

public:
    explicit shijuanfenxi(QWidget* parent = nullptr);
    ~shijuanfenxi() override;

    QLineEdit* shitimuluid = nullptr;  // 试卷号, read-only
    QLineEdit* shitimiaoshu = nullptr; // 试卷描述, read-only
    // The figures after the paper's number, one value label each, in the
    // order AnalysisText::paperFigures gives them (objectName: figure1,
    // figure2, ... by that order).
    QList<QLabel*> tongji;
    QTabWidget* fenxiye = nullptr;
    QTableWidget* fenxibiao = nullptr;  // the questions
    QTableWidget* xuanzebiao = nullptr; // the choices of choice questions
    QChartView* zongfentu = nullptr;    // histogram of totals
    QChartView* qufendutu = nullptr;    // facility against discrimination
    QChartView* banjitu = nullptr;      // the classes side by side
    QPushButton* dayin = nullptr;       // 打印
    QPushButton* daochu = nullptr;      // 导出Excel
    QPushButton* tuichu = nullptr;      // 退出

    // Analyses the paper in `shitimuluid` over the results the statement
    // selects (columns as PaperAnalysis::analyse needs them) and shows it.
    void MyConndb(const SqlFilter& results);

    void dayin_Click();
    void daochu_Click();

    const PaperAnalysis::Result& analysis() const { return m_result; }
    // The report's title: the paper's description followed by "试卷分析".
    QString reportTitle() const;

private:
    void buildLayout();
    void showFigures();
    void showQuestions();
    void showChoices();
    void showCharts();

    PaperAnalysis::Result m_result;
    std::unique_ptr<QPrinter> m_printer;
};
