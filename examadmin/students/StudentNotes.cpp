// The comment window and the reward window: two small modal windows that
// attach rows to the student of the record editor.
#include "common/ui/DataGrid.h"
#include "common/ui/DatePicker.h"
#include "common/util/Clock.h"
#include "examadmin/shell/LoginValues.h"
#include "examadmin/students/inputjiangfa.h"
#include "examadmin/students/inputpingyu.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The editor and the teacher's name are made before layOut() is called, which keeps them ahead of
// the grid in the Tab order and inside the first snapshot.
inputpingyu::inputpingyu(const QString& studentId, const QString& studentName, QWidget* parent)
    : StudentNoteDialog("inputpingyu", QStringLiteral("输入评语"), QStringLiteral("pingyu"),
                        studentId, studentName, parent)
{
    pingyu = new QPlainTextEdit(this);
    pingyu->setObjectName(QStringLiteral("pingyu"));
    // By default a QPlainTextEdit takes Tab as a character; this makes it move the focus instead.
    pingyu->setTabChangesFocus(true);
    laoshi = new QLineEdit(ProcessValues::CurrentUserName, this);
    laoshi->setObjectName(QStringLiteral("laoshi"));

    QGridLayout* fields = fieldGrid();
    fields->addWidget(new QLabel(QStringLiteral("评语："), this), 1, 0, Qt::AlignTop);
    // Row 1, column 1, one row high and three columns wide: the editor fills the four-column grid
    // to its right edge.
    fields->addWidget(pingyu, 1, 1, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("写评语老师："), this), 2, 0);
    fields->addWidget(laoshi, 2, 1);
    layOut(fields, {{QStringLiteral("学号"), QStringLiteral("studentid")},
                    {QStringLiteral("姓名"), QStringLiteral("studentname")},
                    {QStringLiteral("时间"), QStringLiteral("shijian")},
                    {QStringLiteral("评语"), QStringLiteral("pingyu")}});
    resize(640, 480);

    // Connected after layOut() because DataGrid1 is null until then. A double click copies the
    // stored comment into the editor as a starting text; it does not open that row for editing,
    // since store() always adds a new row. The range check skips a row number the set does not
    // hold, and the column is looked up by name because its place in the set need not match the
    // grid's.
    connect(DataGrid1, &DataGrid::rowDoubleClicked, this, [this](int row) {
        if (row >= 0 && row < m_rows->RecordCount())
            pingyu->setPlainText(
                m_rows->valueAt(row, m_rows->columnIndex(QStringLiteral("pingyu"))).toString());
    });
}

// A refused row returns before anything is cleared, so the typed comment stays for another try. A
// stored one closes the window through accept(), which does not pass through reject() and so asks
// no question.
bool inputpingyu::store()
{
    if (!addRow({{QStringLiteral("studentname"), myname->text()},
                 {QStringLiteral("shijian"), Clock::GetServerTime()},
                 {QStringLiteral("pingyu"), pingyu->toPlainText()}}))
        return false;
    pingyu->clear();
    // Must follow clear(): a snapshot taken before it would hold the old text, and the emptied
    // editor would then count as an unsaved change.
    m_saved.take(this);
    accept();
    return true;
}

// Same order as in the comment window: own fields first, then fieldGrid(), then layOut(). The
// fields take rows 1 to 4, with level and date sharing row 3.
inputjiangfa::inputjiangfa(const QString& studentId, const QString& studentName, QWidget* parent)
    : StudentNoteDialog("inputjiangfa", QStringLiteral("录入奖罚信息"), QStringLiteral("jiangfa"),
                        studentId, studentName, parent)
{
    jiangfamingcheng = new QLineEdit(this);
    jiangfamingcheng->setObjectName(QStringLiteral("jiangfamingcheng"));
    zhixingdanwei = new QLineEdit(this);
    zhixingdanwei->setObjectName(QStringLiteral("zhixingdanwei"));
    jibie = new QComboBox(this);
    jibie->setObjectName(QStringLiteral("jibie"));
    // The listed levels are suggestions: any other text may be typed, and store() reads it with
    // currentText(). NoInsert keeps such text from being added to the list when Enter is pressed.
    jibie->setEditable(true);
    jibie->setInsertPolicy(QComboBox::NoInsert);
    jibie->addItems({QStringLiteral("学校级"), QStringLiteral("县级"), QStringLiteral("市级"),
                     QStringLiteral("地区级"), QStringLiteral("省级"), QStringLiteral("国家级"),
                     QStringLiteral("国际级"), QStringLiteral("其他")});
    // Starts on the day of the time that Clock gives, the same source the comment window stamps
    // its rows with. Being set before layOut(), it is part of the first snapshot.
    shijian = new DatePicker(Clock::GetServerTime().date(), this);
    shijian->setObjectName(QStringLiteral("shijian"));
    beizhu = new QPlainTextEdit(this);
    beizhu->setObjectName(QStringLiteral("beizhu"));
    beizhu->setMaximumHeight(80);
    // The window says Tab moves between its fields: Tab leaves the
    // description too, never typed into the stored text.
    beizhu->setTabChangesFocus(true);

    QGridLayout* fields = fieldGrid();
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

    // The time column carries a display format, so the grid shows the day alone; the other columns
    // give none. The label passed last is the hint, which layOut() puts to the left of the
    // commands.
    layOut(fields,
           {{QStringLiteral("学号"), QStringLiteral("studentid")},
            {QStringLiteral("奖罚名称"), QStringLiteral("jiangfamingcheng")},
            {QStringLiteral("执行单位"), QStringLiteral("zhixingdanwei")},
            {QStringLiteral("级别"), QStringLiteral("jibie")},
            {QStringLiteral("时间"), QStringLiteral("shijian"), QStringLiteral("yyyy-MM-dd")},
            {QStringLiteral("备注"), QStringLiteral("beizhu")}},
           new QLabel(QStringLiteral("请使用TAB键切换输入域"), this));
    resize(680, 520);
}

// Unlike the comment window, this one stays open after storing and keeps its fields filled, so
// several entries can be made in a row. Each successful call adds another row with its own id,
// even when nothing was retyped.
bool inputjiangfa::store()
{
    // Runs before any write: when the picker does not confirm its date, nothing is stored and
    // value() is not read.
    if (!shijian->confirm())
        return false;
    if (!addRow({{QStringLiteral("jiangfamingcheng"), jiangfamingcheng->text()},
                 {QStringLiteral("zhixingdanwei"), zhixingdanwei->text()},
                 {QStringLiteral("jibie"), jibie->currentText()},
                 {QStringLiteral("shijian"), shijian->value()},
                 {QStringLiteral("beizhu"), beizhu->toPlainText()}}))
        return false;
    // Makes the values just stored the new reference, so closing now asks nothing although the
    // fields are still filled.
    m_saved.take(this);
    return true;
}
