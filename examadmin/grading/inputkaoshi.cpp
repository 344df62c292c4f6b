/*
 * Takes in exam results typed by hand, stores them through ManualResult and lists the results of
 * one student in the grid. The constructor builds the widgets, fills the choice lists and opens an
 * empty list before it connects any signal; MyConndb may then hand over a student, whose number,
 * grade and class are remembered for saving. m_list is shared: the grid displays it and
 * Command1_Click saves into it, so it has to be open before the first save. Both storing and
 * deleting a result end in resultsChanged with the student number, which tells other windows to
 * refresh.
 */
#include "examadmin/grading/inputkaoshi.h"

#include "common/db/DbError.h"
#include "common/ui/DataGrid.h"
#include "common/ui/DatePicker.h"
#include "common/ui/ListFill.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/grading/ManualResult.h"
#include "examadmin/grading/ScoreInput.h"
#include "examadmin/shell/AdminWindows.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The lists are suggestions: a value that is not in them may be typed, and saving reads it through
// currentText. NoInsert keeps such a value out of the list itself.
QComboBox* editableList(QWidget* parent, const char* name)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    return list;
}

} // namespace

inputkaoshi::inputkaoshi(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inputkaoshi"));
    setWindowTitle(QStringLiteral("输入考试成绩"));
    AdminWindows::makeWindow(this, [this] { close(); });
    // The order matters: fillLists and showList write to widgets that buildLayout creates, and the
    // signals are connected after them, so filling the lists sets off no handler.
    buildLayout();
    fillLists();
    // The null string selects the empty list. It also gives m_list a recordset, which
    // Command1_Click dereferences without a check.
    showList(QString());

    connect(Command1, &QPushButton::clicked, this, &inputkaoshi::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
    connect(Command3, &QPushButton::clicked, this, &inputkaoshi::Command3_Click);
    connect(shitimiaoshu, &QLineEdit::textChanged, this, &inputkaoshi::shitimiaoshu_Change);
    // Focus changes reach a widget as events, so the window watches studentid through its own
    // eventFilter instead of a connected signal.
    studentid->installEventFilter(this);
    studentid->setFocus();
}

inputkaoshi::~inputkaoshi() = default;

void inputkaoshi::buildLayout()
{
    auto* hint = new QLabel(QStringLiteral("请使用TAB键切换输入域"), this);
    hint->setObjectName(QStringLiteral("Label13"));
    studentid = new QLineEdit(this);
    studentid->setObjectName(QStringLiteral("studentid"));
    myname = new QLineEdit(this);
    myname->setObjectName(QStringLiteral("myname"));
    // The name is filled in by the lookup or the hand-over, never typed. NoFocus also keeps the
    // field out of the way of the Tab key and the mouse.
    myname->setReadOnly(true);
    myname->setFocusPolicy(Qt::NoFocus);
    shitimiaoshu = new QLineEdit(this);
    shitimiaoshu->setObjectName(QStringLiteral("shitimiaoshu"));
    kaoshikemu = editableList(this, "kaoshikemu");
    kaoshifaqidanwei = editableList(this, "kaoshifaqidanwei");
    kaoshizhixingdanwei = editableList(this, "kaoshizhixingdanwei");
    kaoshijibie = editableList(this, "kaoshijibie");
    kaoshijibie->addItems({QStringLiteral("学校级"), QStringLiteral("县级"), QStringLiteral("市级"),
                           QStringLiteral("地区级"), QStringLiteral("省级"),
                           QStringLiteral("国家级"), QStringLiteral("国际级"),
                           QStringLiteral("其他")});
    // The first item added to an empty combo box becomes current; -1 clears it again, so a level
    // is stored only if the teacher picks or types one.
    kaoshijibie->setCurrentIndex(-1);
    kaoshileixing = editableList(this, "kaoshileixing");
    // The date starts at the server's current day, so a wrong clock on the workstation does not
    // change the suggested exam date.
    kaoshishijian = new DatePicker(Clock::GetServerTime().date(), this);
    kaoshishijian->setObjectName(QStringLiteral("kaoshishijian"));
    kaoshichengji = new QLineEdit(this);
    kaoshichengji->setObjectName(QStringLiteral("kaoshichengji"));
    kaoshichengjipaiming = new QLineEdit(this);
    kaoshichengjipaiming->setObjectName(QStringLiteral("kaoshichengjipaiming"));
    kaoshishuoming = new QPlainTextEdit(this);
    kaoshishuoming->setObjectName(QStringLiteral("kaoshishuoming"));
    // A plain text edit normally inserts a tab character; without this the Tab key would get stuck
    // here and not reach the buttons.
    kaoshishuoming->setTabChangesFocus(true);
    kaoshishuoming->setMaximumHeight(72);

    // Two columns of fields: the student and the exam on the left, the
    // result on the right.
    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("学号："), studentid);
    left->addRow(QStringLiteral("姓名："), myname);
    left->addRow(QStringLiteral("考试名称："), shitimiaoshu);
    left->addRow(QStringLiteral("考试科目："), kaoshikemu);
    left->addRow(QStringLiteral("考试发起单位："), kaoshifaqidanwei);
    left->addRow(QStringLiteral("考试执行单位："), kaoshizhixingdanwei);
    auto* right = new QFormLayout;
    right->addRow(QStringLiteral("考试级别："), kaoshijibie);
    right->addRow(QStringLiteral("考试类型："), kaoshileixing);
    right->addRow(QStringLiteral("考试时间："), kaoshishijian);
    right->addRow(QStringLiteral("考试分数："), kaoshichengji);
    right->addRow(QStringLiteral("成绩排名："), kaoshichengjipaiming);
    right->addRow(QStringLiteral("考试说明："), kaoshishuoming);
    auto* fields = new QHBoxLayout;
    fields->addLayout(left, 1);
    fields->addSpacing(16);
    fields->addLayout(right, 1);

    Command1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("退出(&X)"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(QStringLiteral("删除(&D)"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(hint);
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);

    DataGrid1 = new DataGrid(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    // The result's columns under the window's own captions; the row's
    // internal id stays out of sight.
    DataGrid1->setColumns({
        {QStringLiteral("学号"), QStringLiteral("studentid")},
        {QStringLiteral("考试名称"), QStringLiteral("shitimiaoshu")},
        {QStringLiteral("考试科目"), QStringLiteral("kaoshikemu")},
        {QStringLiteral("考试时间"), QStringLiteral("kaoshishijian"), QStringLiteral("yyyy-MM-dd")},
        {QStringLiteral("考试分数"), QStringLiteral("kaoshichengji")},
        {QStringLiteral("成绩排名"), QStringLiteral("kaoshichengjipaiming")},
        {QStringLiteral("考试级别"), QStringLiteral("kaoshijibie")},
        {QStringLiteral("考试类型"), QStringLiteral("kaoshileixing")},
        {QStringLiteral("考试发起单位"), QStringLiteral("kaoshifaqidanwei")},
        {QStringLiteral("考试执行单位"), QStringLiteral("kaoshizhixingdanwei")},
        {QStringLiteral("年级"), QStringLiteral("kaoshirennianji")},
        {QStringLiteral("班级"), QStringLiteral("kaoshirenbanji")},
        {QStringLiteral("考试说明"), QStringLiteral("kaoshishuoming")},
    });
    DataGrid1->horizontalHeader()->setStretchLastSection(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(DataGrid1, 1);

    QWidget* order[] = {
        studentid,      shitimiaoshu,  kaoshikemu,    kaoshifaqidanwei, kaoshizhixingdanwei,
        kaoshijibie,    kaoshileixing, kaoshishijian, kaoshichengji,    kaoshichengjipaiming,
        kaoshishuoming, Command1,      Command2,      Command3};
    // Links each widget to the one after it. With 14 entries the loop makes 13 calls, the last for
    // indexes 12 and 13; the i + 1 test keeps it from reading past the end.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    resize(900, 620);
}

// Runs once, from the constructor, so units, types or subjects added later appear when the window
// is opened anew. A single read of danwei serves both unit lists.
void inputkaoshi::fillLists()
{
    const RecordsetPtr units = OpenRecordset(QStringLiteral("select * from danwei order by id"));
    FillListFromRecordset(kaoshifaqidanwei, *units, QStringLiteral("danweimingcheng"));
    FillListFromRecordset(kaoshizhixingdanwei, *units, QStringLiteral("danweimingcheng"));
    const RecordsetPtr types =
        OpenRecordset(QStringLiteral("select * from kaoshileixing order by id"));
    FillListFromRecordset(kaoshileixing, *types, QStringLiteral("kaoshileixingmingcheng"));
    const RecordsetPtr subjects = OpenRecordset(QStringLiteral("select * from kebie order by id"));
    FillListFromRecordset(kaoshikemu, *subjects, QStringLiteral("kebiemingcheng"));
}

// The test is for a null string, not an empty one: QString() opens the empty list, while an empty
// but non-null number still runs the query for a student. The number is bound to the placeholder
// rather than pasted into the statement. The old recordset is replaced, so the grid has to be
// given the new one each time.
void inputkaoshi::showList(const QString& studentNumber)
{
    m_list = studentNumber.isNull()
                 ? OpenRecordset(QStringLiteral("select * from kaoshichengji where id = '0'"))
                 : OpenRecordset(QStringLiteral("select * from kaoshichengji where studentid = ? "
                                                "order by kaoshishijian, id"),
                                 {studentNumber});
    DataGrid1->setRecordset(m_list);
}

// The fields and remembered values are set before the focus moves, because leaving studentid can
// run studentid_LostFocus, which looks up whatever number stands there at that moment.
void inputkaoshi::MyConndb(const QString& xuehao, const QString& xingming,
                           const QString& nianjiText, const QString& banjiText)
{
    studentid->setText(xuehao);
    myname->setText(xingming);
    // Kept apart from the input field, so that saving can tell whether the number has been changed
    // since the hand-over.
    m_editorStudent = xuehao;
    m_editorNianji = nianjiText;
    m_editorBanji = banjiText;
    showList(xuehao);
    kaoshikemu->setFocus();
}

bool inputkaoshi::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == studentid && event->type() == QEvent::FocusOut)
        studentid_LostFocus();
    // The event is passed on after the lookup, so the line edit still does its own focus-out work,
    // such as hiding the cursor.
    return QWidget::eventFilter(watched, event);
}

// The name is for the teacher's eyes only: Command1_Click does not read myname and finds grade and
// class by itself.
void inputkaoshi::studentid_LostFocus()
{
    const ManualResult::GradeAndClass student = ManualResult::lookUpStudent(studentid->text());
    if (student.found)
        myname->setText(student.name);
}

void inputkaoshi::shitimiaoshu_Change()
{
    // The subjects are collected in the order of the box, so that the index subjectFor returns can
    // be used directly as an index of kaoshikemu.
    QStringList subjects;
    for (int i = 0; i < kaoshikemu->count(); ++i)
        subjects << kaoshikemu->itemText(i);
    const int chosen =
        ManualResult::subjectFor(shitimiaoshu->text(), subjects, kaoshikemu->currentIndex());
    // Setting just a different index leaves a subject typed into the editable box alone when the
    // choice has not changed.
    if (chosen != kaoshikemu->currentIndex())
        kaoshikemu->setCurrentIndex(chosen);
}

void inputkaoshi::Command1_Click()
{
    // The date is checked first, and a refusal there skips the score check. Either refusal returns
    // before anything is read or stored, with the input left in place for correction.
    if (!kaoshishijian->confirm() || !ScoreInput::confirm(kaoshichengji))
        return;
    ManualResultInput in;
    in.studentid = studentid->text();
    in.shitimiaoshu = shitimiaoshu->text();
    in.kaoshikemu = kaoshikemu->currentText();
    in.kaoshijibie = kaoshijibie->currentText();
    in.kaoshileixing = kaoshileixing->currentText();
    in.kaoshifaqidanwei = kaoshifaqidanwei->currentText();
    in.kaoshizhixingdanwei = kaoshizhixingdanwei->currentText();
    in.kaoshishijian = kaoshishijian->value();
    in.kaoshichengji = kaoshichengji->text();
    in.kaoshichengjipaiming = kaoshichengjipaiming->text();
    in.kaoshishuoming = kaoshishuoming->toPlainText();
    // The grade and class at the time of the exam: the editor's for its own
    // student, otherwise the student row's of the typed number.
    if (!m_editorStudent.isEmpty() && in.studentid == m_editorStudent) {
        // Applies while the handed-over number is unchanged. If 1001 was handed over and 1002 is
        // typed, the values kept for 1001 are not used and 1002 is looked up below.
        in.kaoshirennianji = m_editorNianji;
        in.kaoshirenbanji = m_editorBanji;
    } else {
        // Also the path of a window opened without a hand-over, since m_editorStudent is then
        // empty.
        const ManualResult::GradeAndClass student = ManualResult::lookUpStudent(in.studentid);
        in.kaoshirennianji = student.nianji;
        in.kaoshirenbanji = student.banji;
    }
    try {
        ManualResult::save(*m_list, in);
    } catch (const DbError& error) {
        Messages::show(
            error.message(QStringLiteral("学号 %1 的这条成绩没有保存").arg(in.studentid)),
            QString(), Messages::Icon::Warning);
        // Leaves before the signal and the clearing, so the teacher keeps the typed values and can
        // try again.
        return;
    }
    emit resultsChanged(in.studentid);
    // Just the number and the name are emptied; the other fields keep their values, so the next
    // student of the same exam needs less typing.
    studentid->clear();
    myname->clear();
    studentid->setFocus();
}

void inputkaoshi::Command3_Click()
{
    const RecordsetPtr rows = DataGrid1->recordset();
    const int row = DataGrid1->currentRow();
    // Read before the deletion, because afterwards the row is gone or another one has taken its
    // place. Without a recordset or a current row the number stays null.
    const QString student =
        rows && row >= 0
            ? rows->valueAt(row, rows->columnIndex(QStringLiteral("studentid"))).toString()
            : QString();
    const int before = rows ? rows->RecordCount() : 0;
    AdminWindows::deleteCurrentRow(DataGrid1);
    // The row count shows whether a row was really deleted: 5 before and 4 after sends the signal,
    // 5 and 5 sends nothing.
    if (rows && rows->RecordCount() != before)
        emit resultsChanged(student);
}
