// The paper analysis window's widgets.
#include "examadmin/grading/shijuanfenxi.h"

#include "examadmin/grading/AnalysisText.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <QtCharts/QChartView>

namespace {

// The headings alone decide the number of columns, so the texts that the show methods put into a
// row must come in the same order as the headings. The table starts without rows.
QTableWidget* table(QWidget* parent, const char* name, const QStringList& headings)
{
    auto* t = new QTableWidget(0, int(headings.size()), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(headings);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Background colour has a meaning in these tables, so rows must not be shaded just for being
    // odd or even.
    t->setAlternatingRowColors(false);
    // The columns share the full width evenly. In this mode the user can't drag them to another
    // size.
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return t;
}

// No chart is set here; showCharts supplies one after each analysis.
QChartView* chartView(QWidget* parent, const char* name)
{
    auto* view = new QChartView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

} // namespace

// The constructor must call this before it connects the buttons, which are null until then. It
// also fills tongji, whose order showFigures relies on.
void shijuanfenxi::buildLayout()
{
    shitimuluid = new QLineEdit(this);
    shitimuluid->setObjectName(QStringLiteral("shitimuluid"));
    shitimuluid->setReadOnly(true);
    shitimuluid->setMinimumWidth(180);
    shitimiaoshu = new QLineEdit(this);
    shitimiaoshu->setObjectName(QStringLiteral("shitimiaoshu"));
    shitimiaoshu->setReadOnly(true);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("试卷号："), this));
    top->addWidget(shitimuluid);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("试卷描述："), this));
    top->addWidget(shitimiaoshu, 1);

    // The figures after the paper's number, four pairs of caption and value
    // to a line.
    auto* figures = new QGroupBox(QStringLiteral("试卷统计"), this);
    figures->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(figures);
    // An empty result is passed just to learn the captions. Captions and later values thus come
    // from the same function, and a figure added there gets its label here without further change.
    const auto captions = AnalysisText::paperFigures({});
    // Starts at 1 because entry 0, the paper's number, is already shown in the line above.
    for (int i = 1; i < captions.size(); ++i) {
        auto* caption = new QLabel(captions.at(i).first + QStringLiteral("："), figures);
        caption->setObjectName(QStringLiteral("caption%1").arg(i));
        auto* value = new QLabel(figures);
        value->setObjectName(QStringLiteral("figure%1").arg(i));
        // Lets the user mark a figure with the mouse and copy it.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(60);
        // Each figure takes two grid columns, caption and value. For i = 6 the row is 5 / 4 = 1
        // and the column (5 % 4) * 2 = 2, so the caption stands in column 2 and the value in
        // column 3.
        const int row = (i - 1) / 4;
        const int col = ((i - 1) % 4) * 2;
        grid->addWidget(caption, row, col, Qt::AlignRight);
        grid->addWidget(value, row, col + 1);
        // Appended in the order of the figures, so figure i is found at index i - 1.
        tongji << value;
    }
    // Only the value columns 1, 3, 5 and 7 stretch; the captions keep their natural width and stay
    // close to their values.
    for (int col = 1; col < 8; col += 2)
        grid->setColumnStretch(col, 1);

    // The window is just the first parent of the tables and views. Adding them as tabs hands them
    // over to the tab widget.
    fenxibiao = table(this, "fenxibiao", AnalysisText::questionHeadings());
    xuanzebiao = table(this, "xuanzebiao", AnalysisText::choiceHeadings());
    zongfentu = chartView(this, "zongfentu");
    qufendutu = chartView(this, "qufendutu");
    banjitu = chartView(this, "banjitu");
    fenxiye = new QTabWidget(this);
    fenxiye->setObjectName(QStringLiteral("fenxiye"));
    fenxiye->addTab(fenxibiao, QStringLiteral("试题分析"));
    fenxiye->addTab(xuanzebiao, QStringLiteral("选项分布"));
    fenxiye->addTab(zongfentu, QStringLiteral("总分分布"));
    fenxiye->addTab(qufendutu, QStringLiteral("得分率与区分度"));
    fenxiye->addTab(banjitu, QStringLiteral("各班对比"));

    dayin = new QPushButton(QStringLiteral("打印"), this);
    dayin->setObjectName(QStringLiteral("dayin"));
    daochu = new QPushButton(QStringLiteral("导出Excel"), this);
    daochu->setObjectName(QStringLiteral("daochu"));
    tuichu = new QPushButton(QStringLiteral("退出"), this);
    tuichu->setObjectName(QStringLiteral("tuichu"));
    auto* commands = new QHBoxLayout;
    auto* legend = new QLabel(
        QStringLiteral("得分率 = 平均分 ÷ 满分；区分度 = 本题得分与其余各题总分的相关系数；"
                       "高低分组区分度 = (总分前27%的本题平均分 − 后27%的本题平均分) ÷ 满分。"
                       "红底为需要留意的试题或选项，√ 为正确答案。"),
        this);
    legend->setObjectName(QStringLiteral("shuoming"));
    // Without wrapping, the long legend would force a very wide minimum width on the window.
    legend->setWordWrap(true);
    // The legend takes the spare width and so pushes the buttons to the right edge.
    commands->addWidget(legend, 1);
    for (QPushButton* button : {dayin, daochu, tuichu}) {
        button->setMinimumWidth(100);
        commands->addWidget(button);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(figures);
    // The tabs get all the extra height when the window grows.
    layout->addWidget(fenxiye, 1);
    layout->addLayout(commands);
    resize(1000, 680);
}
