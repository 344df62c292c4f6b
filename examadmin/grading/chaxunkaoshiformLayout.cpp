// The results window's widgets.
#include "examadmin/grading/chaxunkaoshiform.h"

#include "common/ui/DataGrid.h"
#include "common/ui/DatePicker.h"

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

namespace {

// Serves the eight filter check boxes; `ticked` is the state the window opens with, and just 日期
// and 考试描述 start ticked. The object name goes through fromLatin1, so names passed here must stay
// plain ASCII.
QCheckBox* filterBox(QWidget* parent, const char* name, const QString& text, bool ticked)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(ticked);
    return box;
}

// NoInsert keeps text typed by the user in the edit field without adding it to the list when Enter
// is pressed. The minimum of 8 characters gives the box a usable width even while its list is
// still empty.
QComboBox* editableList(QWidget* parent, const char* name)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setMinimumContentsLength(8);
    return list;
}

QLineEdit* textField(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QPushButton* command(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// Creates the widgets behind the form's public pointers, which are null until this has run, so
// anything that connects, fills or reads them has to come later. It connects no signals, and the
// one list it fills itself is shifoupingjuan.
void chaxunkaoshiform::buildLayout()
{
    // 日期: the check box beside its group of two pickers.
    kaoshiriqicheck = filterBox(this, "kaoshiriqicheck", QStringLiteral("日期"), true);
    auto* dates = new QGroupBox(QStringLiteral("日期"), this);
    dates->setObjectName(QStringLiteral("Frame2"));
    // The pickers are children of the group box, not of the window, so they are shown, hidden and
    // disabled together with it.
    kaoshiriqi = new DatePicker(dates);
    kaoshiriqi->setObjectName(QStringLiteral("kaoshiriqi"));
    jieshuriqi = new DatePicker(dates);
    jieshuriqi->setObjectName(QStringLiteral("jieshuriqi"));
    auto* dateRow = new QHBoxLayout(dates);
    dateRow->addWidget(new QLabel(QStringLiteral("开始："), dates));
    dateRow->addWidget(kaoshiriqi);
    dateRow->addSpacing(12);
    dateRow->addWidget(new QLabel(QStringLiteral("结束："), dates));
    dateRow->addWidget(jieshuriqi);
    // The stretch takes the spare width, so the two pickers stay together at the left of their
    // group.
    dateRow->addStretch(1);

    nianjiCheck = filterBox(this, "nianjiCheck", QStringLiteral("年级"), false);
    nianji = editableList(this, "nianji");
    banjiCheck = filterBox(this, "banjiCheck", QStringLiteral("班级"), false);
    banji = editableList(this, "banji");
    kemuCheck = filterBox(this, "kemuCheck", QStringLiteral("科目"), false);
    kemu = editableList(this, "kemu");
    kaoshimiaoshuCheck = filterBox(this, "kaoshimiaoshuCheck", QStringLiteral("考试描述"), true);
    kaoshimiaoshu = textField(this, "kaoshimiaoshu");
    shtimuuidCheck = filterBox(this, "shtimuuidCheck", QStringLiteral("试题目录号"), false);
    shitimuluid = textField(this, "shitimuluid");
    shifoupingjuanCheck = filterBox(this, "shifoupingjuanCheck", QStringLiteral("是否评卷"), false);
    shifoupingjuan = new QComboBox(this);
    shifoupingjuan->setObjectName(QStringLiteral("shifoupingjuan"));
    shifoupingjuan->addItems({QStringLiteral("是"), QStringLiteral("否")});
    // Adding items to an empty combo box makes the first one current, so without this line the box
    // would open on 是.
    shifoupingjuan->setCurrentIndex(-1);
    dangqianzhuangtaiCheck =
        filterBox(this, "dangqianzhuangtaiCheck", QStringLiteral("学生当前状态"), false);
    dangqianzhuangtai = editableList(this, "dangqianzhuangtai");

    auto* filters = new QGroupBox(this);
    filters->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(filters);
    grid->addWidget(kaoshiriqicheck, 0, 0);
    // The group spans columns 1 to 3, the full width beside its check box, because it holds two
    // inputs where the other filters have one.
    grid->addWidget(dates, 0, 1, 1, 3);
    // The order here decides the place in the grid: pairs fill each row from left to right, so
    // inserting one shifts those after it.
    const QList<QPair<QCheckBox*, QWidget*>> pairs{
        {nianjiCheck, nianji},
        {banjiCheck, banji},
        {kemuCheck, kemu},
        {kaoshimiaoshuCheck, kaoshimiaoshu},
        {shtimuuidCheck, shitimuluid},
        {shifoupingjuanCheck, shifoupingjuan},
        {dangqianzhuangtaiCheck, dangqianzhuangtai},
    };
    for (int i = 0; i < pairs.size(); ++i) {
        // Row 0 belongs to the dates, and each pair takes two columns. Index 3 gives row 2, column
        // 2, so its box stands in column 2 and its input in column 3; index 6 gives row 4, column
        // 0 and stands alone in its row.
        const int row = 1 + i / 2;
        const int col = (i % 2) * 2;
        grid->addWidget(pairs[i].first, row, col);
        grid->addWidget(pairs[i].second, row, col + 1);
    }
    // Extra width goes to the two input columns; the check box columns 0 and 2 keep the width of
    // their captions.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // The report's date and title.
    kaoshishijian = textField(this, "kaoshishijian");
    baobiaobiaoti = textField(this, "baobiaobiaoti");
    // Created without a parent: addLayout below hands it to the column on the left, which then
    // owns it. The labels need the window as parent because this layout has none yet.
    auto* report = new QHBoxLayout;
    report->addWidget(new QLabel(QStringLiteral("考试时间"), this));
    report->addWidget(kaoshishijian, 1);
    report->addSpacing(12);
    report->addWidget(new QLabel(QStringLiteral("报表标题"), this));
    report->addWidget(baobiaobiaoti, 3);

    Command1 = command(this, "Command1", QStringLiteral("查询考试纪录"));
    Command2 = command(this, "Command2", QStringLiteral("评卷"));
    Command3 = command(this, "Command3", QStringLiteral("打印数据"));
    Command7 = command(this, "Command7", QStringLiteral("试卷分析"));
    Command6 = command(this, "Command6", QStringLiteral("导出Excel"));
    Command4 = command(this, "Command4", QStringLiteral("设置打印机"));
    Command5 = command(this, "Command5", QStringLiteral("退出"));
    auto* commands = new QVBoxLayout;
    // This list sets the order from top to bottom, which differs from the numbers in the names:
    // Command7 and Command6 stand before Command4.
    for (QPushButton* button :
         {Command1, Command2, Command3, Command7, Command6, Command4, Command5}) {
        button->setMinimumWidth(110);
        commands->addWidget(button);
    }
    commands->addStretch(1);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(filters);
    left->addLayout(report);
    top->addLayout(left, 1);
    top->addLayout(commands);

    DataGrid1 = new DataGrid(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    // Each entry pairs a caption with the name of the field it shows, so a renamed field in the
    // results query has to be renamed here too.
    DataGrid1->setColumns({
        {QStringLiteral("学号"), QStringLiteral("studentid")},
        {QStringLiteral("姓名"), QStringLiteral("name")},
        {QStringLiteral("试卷号"), QStringLiteral("shitimuluid")},
        {QStringLiteral("试题描述"), QStringLiteral("shitimiaoshu")},
        {QStringLiteral("考试科目"), QStringLiteral("kaoshikemu")},
        {QStringLiteral("考试级别"), QStringLiteral("kaoshijibie")},
        {QStringLiteral("考试类型"), QStringLiteral("kaoshileixing")},
        {QStringLiteral("考试成绩"), QStringLiteral("kaoshichengji")},
        {QStringLiteral("考试人年级"), QStringLiteral("kaoshirennianji")},
        {QStringLiteral("考试人班级"), QStringLiteral("kaoshirenbanji")},
        {QStringLiteral("考试时间"), QStringLiteral("kaoshishijian")},
        // Minutes a teacher added in the exam room; empty when none.
        {QStringLiteral("加时(分钟)"), QStringLiteral("jiashifenzhong")},
    });
    DataGrid1->horizontalHeader()->setStretchLastSection(true);

    // Passing the window makes this its main layout. With stretch 1 the grid gets the extra height
    // when the window grows, while the filters and buttons keep theirs.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DataGrid1, 1);
    resize(1000, 680);
}
