// The comment window and the reward window: two small modal windows that
// attach rows to the student of the record editor.
#include "common/db/DbError.h"
#include "common/ui/DataGrid.h"
#include "common/ui/DatePicker.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "common/util/NewId.h"
#include "examadmin/shell/LoginValues.h"
#include "examadmin/students/inputjiangfa.h"
#include "examadmin/students/inputpingyu.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* readOnlyField(const char* name, const QString& text, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(true);
    return field;
}

QPushButton* command(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

DataGrid* rowsGrid(QWidget* parent)
{
    auto* grid = new DataGrid(parent);
    grid->setObjectName(QStringLiteral("DataGrid1"));
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

QHBoxLayout* commandRow(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return row;
}

// Deletes the grid's current row after asking; nothing happens on an empty
// list. A row changed or deleted elsewhere meanwhile is reported.
void deleteCurrent(DataGrid* grid, const RecordsetPtr& rows)
{
    if (!rows || rows->RecordCount() == 0 || grid->currentRow() < 0)
        return;
    if (!Messages::ask(QStringLiteral("您确认删除当前纪录吗？")))
        return;
    try {
        grid->deleteCurrentRow();
    } catch (const DbError& error) {
        Messages::show(error.message(), QString(), Messages::Icon::Warning);
    }
}

} // namespace

inputpingyu::inputpingyu(const QString& studentId, const QString& studentName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("inputpingyu"));
    setWindowTitle(QStringLiteral("输入评语"));
    setModal(true);

    studentid = readOnlyField("studentid", studentId, this);
    myname = readOnlyField("myname", studentName, this);
    pingyu = new QPlainTextEdit(this);
    pingyu->setObjectName(QStringLiteral("pingyu"));
    laoshi = new QLineEdit(ProcessValues::CurrentUserName, this);
    laoshi->setObjectName(QStringLiteral("laoshi"));
    DataGrid1 = rowsGrid(this);
    Command1 = command(QStringLiteral("保存(&S)"), "Command1", this);
    Command2 = command(QStringLiteral("删除(&D)"), "Command2", this);
    Command3 = command(QStringLiteral("退出(&X)"), "Command3", this);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("学号："), this), 0, 0);
    fields->addWidget(studentid, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("姓名："), this), 0, 2);
    fields->addWidget(myname, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("评语："), this), 1, 0, Qt::AlignTop);
    fields->addWidget(pingyu, 1, 1, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("写评语老师："), this), 2, 0);
    fields->addWidget(laoshi, 2, 1);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(commandRow({Command1, Command2, Command3}));
    layout->addWidget(DataGrid1, 1);
    resize(640, 480);

    m_rows = OpenRecordset(
        QStringLiteral("select * from pingyu where studentid = ? order by shijian"), {studentId});
    DataGrid1->setRecordset(m_rows);

    connect(Command1, &QPushButton::clicked, this, &inputpingyu::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &inputpingyu::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QDialog::reject);
    connect(DataGrid1, &DataGrid::rowDoubleClicked, this, [this](int row) {
        if (row >= 0 && row < m_rows->RecordCount())
            pingyu->setPlainText(
                m_rows->valueAt(row, m_rows->columnIndex(QStringLiteral("pingyu"))).toString());
    });
}

void inputpingyu::Command1_Click()
{
    try {
        m_rows->AddNew();
        m_rows->setField(QStringLiteral("id"), NewId());
        m_rows->setField(QStringLiteral("studentid"), studentid->text());
        m_rows->setField(QStringLiteral("studentname"), myname->text());
        m_rows->setField(QStringLiteral("shijian"), Clock::GetServerTime());
        m_rows->setField(QStringLiteral("pingyu"), pingyu->toPlainText());
        m_rows->Update();
    } catch (const DbError& error) {
        m_rows->CancelUpdate();
        Messages::show(error.message(), QString(), Messages::Icon::Warning);
        return;
    }
    pingyu->clear();
    accept();
}

void inputpingyu::Command2_Click()
{
    deleteCurrent(DataGrid1, m_rows);
}

inputjiangfa::inputjiangfa(const QString& studentId, const QString& studentName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("inputjiangfa"));
    setWindowTitle(QStringLiteral("录入奖罚信息"));
    setModal(true);

    studentid = readOnlyField("studentid", studentId, this);
    myname = readOnlyField("myname", studentName, this);
    jiangfamingcheng = new QLineEdit(this);
    jiangfamingcheng->setObjectName(QStringLiteral("jiangfamingcheng"));
    zhixingdanwei = new QLineEdit(this);
    zhixingdanwei->setObjectName(QStringLiteral("zhixingdanwei"));
    jibie = new QComboBox(this);
    jibie->setObjectName(QStringLiteral("jibie"));
    jibie->setEditable(true);
    jibie->setInsertPolicy(QComboBox::NoInsert);
    jibie->addItems({QStringLiteral("学校级"), QStringLiteral("县级"), QStringLiteral("市级"),
                     QStringLiteral("地区级"), QStringLiteral("省级"), QStringLiteral("国家级"),
                     QStringLiteral("国际级"), QStringLiteral("其他")});
    shijian = new DatePicker(Clock::GetServerTime().date(), this);
    shijian->setObjectName(QStringLiteral("shijian"));
    beizhu = new QPlainTextEdit(this);
    beizhu->setObjectName(QStringLiteral("beizhu"));
    beizhu->setMaximumHeight(80);
    DataGrid1 = rowsGrid(this);
    Command1 = command(QStringLiteral("保存(&S)"), "Command1", this);
    Command2 = command(QStringLiteral("删除(&D)"), "Command2", this);
    Command3 = command(QStringLiteral("退出(&X)"), "Command3", this);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("学号："), this), 0, 0);
    fields->addWidget(studentid, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("姓名："), this), 0, 2);
    fields->addWidget(myname, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("奖罚项目名称："), this), 1, 0);
    fields->addWidget(jiangfamingcheng, 1, 1, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("奖罚执行单位："), this), 2, 0);
    fields->addWidget(zhixingdanwei, 2, 1, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("奖罚级别："), this), 3, 0);
    fields->addWidget(jibie, 3, 1);
    fields->addWidget(new QLabel(QStringLiteral("奖罚时间："), this), 3, 2);
    fields->addWidget(shijian, 3, 3);
    fields->addWidget(new QLabel(QStringLiteral("奖罚说明："), this), 4, 0, Qt::AlignTop);
    fields->addWidget(beizhu, 4, 1, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    auto* hint = new QLabel(QStringLiteral("请使用TAB键切换输入域"), this);
    auto* commands = commandRow({Command1, Command2, Command3});
    commands->insertWidget(0, hint);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(commands);
    layout->addWidget(DataGrid1, 1);
    resize(680, 520);

    m_rows = OpenRecordset(
        QStringLiteral("select * from jiangfa where studentid = ? order by shijian"), {studentId});
    DataGrid1->setRecordset(m_rows);

    connect(Command1, &QPushButton::clicked, this, &inputjiangfa::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &inputjiangfa::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QDialog::reject);
}

void inputjiangfa::Command1_Click()
{
    try {
        m_rows->AddNew();
        m_rows->setField(QStringLiteral("id"), NewId());
        m_rows->setField(QStringLiteral("studentid"), studentid->text());
        m_rows->setField(QStringLiteral("jiangfamingcheng"), jiangfamingcheng->text());
        m_rows->setField(QStringLiteral("zhixingdanwei"), zhixingdanwei->text());
        m_rows->setField(QStringLiteral("jibie"), jibie->currentText());
        m_rows->setField(QStringLiteral("shijian"), shijian->value());
        m_rows->setField(QStringLiteral("beizhu"), beizhu->toPlainText());
        m_rows->Update();
    } catch (const DbError& error) {
        m_rows->CancelUpdate();
        Messages::show(error.message(), QString(), Messages::Icon::Warning);
    }
}

void inputjiangfa::Command2_Click()
{
    deleteCurrent(DataGrid1, m_rows);
}
