/*
 * Runs the student search window and the small prompt for bulk changes. chaxun_Click() turns the
 * ticked criteria into SQLStr, whose recordset goes to m_result and the grid together; the other
 * commands work on one of these two. Viewing, deleting, bulk changes and export use m_result or
 * the grid, while printing and re-reading run SQLStr again. A bulk change sets getwhat, shows
 * GetInput, and takes the answer from returndata. Criteria altered after a search have no effect
 * until the next search.
 */
#include "examadmin/students/chaxunstudent.h"

#include "common/db/DbError.h"
#include "common/ui/DataGrid.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/ListFill.h"
#include "common/ui/ReportPreview.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/students/StudentExport.h"
#include "examadmin/students/StudentFields.h"
#include "examadmin/students/StudentQuery.h"
#include "examadmin/students/StudentReports.h"
#include "examadmin/students/inputstudent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One bulk command: the caption of its button, the word the prompt asks with, the column it writes
// and the name used in the confirmation.
struct BulkChange
{
    const char* caption;
    const char* getwhat;
    const char* column;
    const char* noun; // the field as the confirmation names it
};

// The order is that of the buttons, and a button's position is the index jitixiugai_Click() gets.
// getwhat and noun differ for the third entry: the prompt asks for "专业", the confirmation says
// "入学专业".
const BulkChange kBulkChanges[] = {
    {"集体修改年级", "年级", "nianji", "年级"},
    {"集体修改班级", "班级", "banji", "班级"},
    {"集体修改入学专业", "专业", "ruxuezhuanye", "入学专业"},
    {"集体修改毕业专业", "毕业专业", "biyezhuanye", "毕业专业"},
    {"集体修改学生状态", "学生状态", "dangqianzhuangtai", "学生状态"},
};

// Makes an editable list of one column's values. The table name is joined into the SQL text as it
// stands, so it must come from the code or the field definitions, not from user input.
QComboBox* listFrom(const char* name, const QString& table, const QString& column, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(true);
    // Text typed by the user stays in the edit line and is not added to the entries.
    list->setInsertPolicy(QComboBox::NoInsert);
    RecordsetPtr rows =
        OpenRecordset(QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
    FillListFromRecordset(list, *rows, column);
    return list;
}

// Makes a button owned by parent, with an object name; connecting it is left to the caller.
QPushButton* command(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// The label is built from query->getwhat, so the caller must set that before constructing the
// prompt. The column must belong to a field with a list, as its table and column are used at once
// to fill Combo1.
GetInput::GetInput(chaxunstudent* query, const QString& column) : QDialog(query), m_query(query)
{
    setObjectName(QStringLiteral("GetInput"));
    setWindowTitle(QStringLiteral("输入资料"));
    setModal(true);
    Label1 = new QLabel(QStringLiteral("请输入") + query->getwhat + QStringLiteral(":"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    const StudentFields::Field* field = StudentFields::byColumn(column);
    Combo1 = listFrom("Combo1", field->listTable, field->listColumn, this);
    Command1 = command(QStringLiteral("确定"), "Command1", this);
    // Enter confirms the prompt.
    Command1->setDefault(true);
    Command2 = command(QStringLiteral("取消"), "Command2", this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Combo1);
    layout->addLayout(buttons);
    setMinimumWidth(320);

    connect(Command1, &QPushButton::clicked, this, &GetInput::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

// The answer is stored before accept() ends exec(). Cancelling writes nothing, so returndata stays
// as the caller cleared it, and an empty input counts as a cancel too.
void GetInput::Command1_Click()
{
    m_query->returndata = Combo1->currentText();
    accept();
}

// SQLStr gets a query from the start, so the last line of the constructor can open it and printing
// has one before the first search.
chaxunstudent::chaxunstudent(QWidget* parent) : QWidget(parent), SQLStr(StudentQuery::nothing())
{
    setObjectName(QStringLiteral("chaxunstudent"));
    setWindowTitle(QStringLiteral("查询学生"));
    AdminWindows::makeWindow(this, [this] { close(); });

    auto check = [this](const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    xuehaoCheck = check("xuehaoCheck", QStringLiteral("学号："));
    id = new QLineEdit(this);
    id->setObjectName(QStringLiteral("id"));
    nameCheck = check("nameCheck", QStringLiteral("姓名："));
    myname = new QLineEdit(this);
    myname->setObjectName(QStringLiteral("myname"));
    nianjiCheck = check("nianjiCheck", QStringLiteral("年级："));
    nianji = listFrom("nianji", QStringLiteral("nianji"), QStringLiteral("nianjimingcheng"), this);
    banjiCheck = check("banjiCheck", QStringLiteral("班级："));
    banji = listFrom("banji", QStringLiteral("banji"), QStringLiteral("banjimingcheng"), this);
    ruxueshijianCheck = check("ruxueshijianCheck", QStringLiteral("入学时间："));
    ruxueshijian = new QLineEdit(this);
    ruxueshijian->setObjectName(QStringLiteral("ruxueshijian"));
    dangqianzhuangtaiCheck = check("dangqianzhuangtaiCheck", QStringLiteral("当前状态："));
    dangqianzhuangtai = listFrom("dangqianzhuangtai", QStringLiteral("zhuangtaifenlei"),
                                 QStringLiteral("zhuangtaimingcheng"), this);
    baobiaobiaoti = new QLineEdit(this);
    baobiaobiaoti->setObjectName(QStringLiteral("baobiaobiaoti"));

    // Typing into a criterion or choosing from its list ticks its box.
    connect(id, &QLineEdit::textEdited, xuehaoCheck, [this] { xuehaoCheck->setChecked(true); });
    connect(myname, &QLineEdit::textEdited, nameCheck, [this] { nameCheck->setChecked(true); });
    // textChanged also fires for setText(), unlike the textEdited used for the two fields above.
    // Setting the year further down therefore ticks this box, provided the connection is made
    // first.
    connect(ruxueshijian, &QLineEdit::textChanged, ruxueshijianCheck,
            [this] { ruxueshijianCheck->setChecked(true); });
    const QList<std::pair<QComboBox*, QCheckBox*>> lists{
        {nianji, nianjiCheck}, {banji, banjiCheck}, {dangqianzhuangtai, dangqianzhuangtaiCheck}};
    for (const auto& [list, box] : lists) {
        // A plain copy of the pointer, because a structured binding can't be captured by a lambda
        // before C++20.
        QCheckBox* b = box;
        connect(list, &QComboBox::currentTextChanged, b, [b] { b->setChecked(true); });
        // Filling the list selected its first entry while the window opened.
        b->setChecked(list->count() > 0);
    }
    // The year comes from the server's clock, not from this computer's.
    ruxueshijian->setText(QString::number(Clock::GetServerTime().date().year()));

    DataGrid1 = new DataGrid(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    DataGrid1->setColumns(StudentFields::queryColumns());

    chaxun = command(QStringLiteral("查询(&Q)"), "chaxun", this);
    chakan = command(QStringLiteral("查看当前纪录信息"), "chakan", this);
    shanchu = command(QStringLiteral("删除"), "shanchu", this);
    // Appended in table order, so position i here is entry i of kBulkChanges. The object name
    // joins prefix and column, as in "jitixiugai_nianji".
    for (const BulkChange& change : kBulkChanges)
        jitixiugai << command(QString::fromUtf8(change.caption),
                              QByteArray(QByteArray("jitixiugai_") + change.column).constData(),
                              this);
    dayinshuju = command(QStringLiteral("打印数据"), "dayinshuju", this);
    daochuexcel = command(QStringLiteral("导出Excel"), "daochuexcel", this);
    tuichu = command(QStringLiteral("ESC退出"), "tuichu", this);

    auto* criteria = new QGridLayout;
    const QList<std::pair<QCheckBox*, QWidget*>> rows{{xuehaoCheck, id},
                                                      {nameCheck, myname},
                                                      {nianjiCheck, nianji},
                                                      {banjiCheck, banji},
                                                      {ruxueshijianCheck, ruxueshijian},
                                                      {dangqianzhuangtaiCheck, dangqianzhuangtai}};
    // Three pairs to a row, box and field side by side: entry 4 lands in row 1, with its box in
    // column 2 and its field in column 3.
    for (int i = 0; i < rows.size(); ++i) {
        criteria->addWidget(rows.at(i).first, i / 3, (i % 3) * 2);
        criteria->addWidget(rows.at(i).second, i / 3, (i % 3) * 2 + 1);
    }
    // Only the field columns 1, 3 and 5 take up spare width.
    for (int c = 1; c < 6; c += 2)
        criteria->setColumnStretch(c, 1);
    criteria->addWidget(new QLabel(QStringLiteral("打印报表的标题："), this), 2, 0);
    criteria->addWidget(baobiaobiaoti, 2, 1, 1, 3);

    auto* commands = new QHBoxLayout;
    commands->addWidget(chaxun);
    commands->addWidget(chakan);
    commands->addWidget(shanchu);
    commands->addStretch(1);
    commands->addWidget(dayinshuju);
    commands->addWidget(daochuexcel);
    commands->addWidget(tuichu);
    auto* bulk = new QHBoxLayout;
    for (QPushButton* b : jitixiugai)
        bulk->addWidget(b);
    bulk->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(criteria);
    layout->addLayout(commands);
    layout->addLayout(bulk);
    layout->addWidget(DataGrid1, 1);
    resize(1100, 680);

    AdminWindows::enterMovesFocus({id, myname, nianji, banji, ruxueshijian, dangqianzhuangtai});

    connect(chaxun, &QPushButton::clicked, this, &chaxunstudent::chaxun_Click);
    connect(chakan, &QPushButton::clicked, this, &chaxunstudent::chakan_Click);
    // Does the same as the button: the handler takes the row from the grid, not from the signal.
    connect(DataGrid1, &DataGrid::rowDoubleClicked, this, &chaxunstudent::chakan_Click);
    connect(shanchu, &QPushButton::clicked, this, &chaxunstudent::shanchu_Click);
    // i is captured by value, so each button keeps its own index after the loop.
    for (int i = 0; i < jitixiugai.size(); ++i)
        connect(jitixiugai.at(i), &QPushButton::clicked, this, [this, i] { jitixiugai_Click(i); });
    connect(dayinshuju, &QPushButton::clicked, this, &chaxunstudent::dayinshuju_Click);
    connect(daochuexcel, &QPushButton::clicked, this, &chaxunstudent::daochuexcel_Click);
    connect(tuichu, &QPushButton::clicked, this, &QWidget::close);

    showResult(SQLStr.open());
}

// Sets m_result and the grid to the same recordset. They must stay in step, because row numbers
// taken from the grid are used to read m_result.
void chaxunstudent::showResult(RecordsetPtr rows)
{
    m_result = std::move(rows);
    DataGrid1->setRecordset(m_result);
}

// Runs the last query again, whatever the criteria show by now. It uses the grid's reread() where
// showResult() uses setRecordset(), so the user keeps their place.
void chaxunstudent::rereadResult()
{
    m_result = SQLStr.open();
    DataGrid1->reread(m_result);
}

// Each criterion is passed as a flag and a text. The texts are copied even when their box is not
// ticked; StudentQuery::build() gets both and makes the query.
void chaxunstudent::chaxun_Click()
{
    StudentCriteria c;
    c.xuehao = xuehaoCheck->isChecked();
    c.id = id->text();
    c.name = nameCheck->isChecked();
    c.myname = myname->text();
    c.nianji = nianjiCheck->isChecked();
    c.nianjiText = nianji->currentText();
    c.banji = banjiCheck->isChecked();
    c.banjiText = banji->currentText();
    c.ruxueshijian = ruxueshijianCheck->isChecked();
    c.ruxueshijianText = ruxueshijian->text();
    c.dangqianzhuangtai = dangqianzhuangtaiCheck->isChecked();
    c.dangqianzhuangtaiText = dangqianzhuangtai->currentText();
    SqlFilter query = StudentQuery::build(c);
    // Leaves before SQLStr is touched, so the previous result and its query stay in use.
    if (query.isEmpty()) {
        Messages::show(QStringLiteral("请选择至少一个查询项目！"));
        return;
    }
    SQLStr = query;
    showResult(SQLStr.open());
}

void chaxunstudent::chakan_Click()
{
    if (!m_result || m_result->RecordCount() == 0) {
        Messages::show(QStringLiteral("请先查询数据！"));
        return;
    }
    // With no current row (-1) the first student is opened.
    const int row = qMax(DataGrid1->currentRow(), 0);
    const QString number =
        m_result->valueAt(row, m_result->columnIndex(QStringLiteral("id"))).toString();
    auto* editor = AdminWindows::open<inputstudent>();
    // The number must be in the editor's field before MyConndb() is called.
    editor->id->setText(number);
    editor->MyConndb();
    // If open() hands back an editor connected earlier, the connection is not made twice, and one
    // save causes one re-read. This works because the slot is a member function; Qt can't
    // recognise a repeated lambda.
    connect(editor, &inputstudent::studentSaved, this, &chaxunstudent::rereadResult,
            Qt::UniqueConnection);
}

void chaxunstudent::shanchu_Click()
{
    // Unlike viewing, deleting doesn't fall back to the first row: without a current row it would
    // remove a student nobody picked.
    if (!m_result || m_result->RecordCount() == 0 || DataGrid1->currentRow() < 0)
        return;
    if (!Messages::ask(QStringLiteral("确认删除当前纪录吗？")))
        return;
    try {
        DataGrid1->deleteCurrentRow();
    } catch (const DbError& error) {
        Messages::show(error.message(), QString(), Messages::Icon::Warning);
        // After a failed delete the query is run again, so the grid shows what the database holds.
        showResult(SQLStr.open());
    }
}

// Asks for a value, has it confirmed and writes it to one column of all students in m_result. The
// index is not checked here; it comes from the loop in the constructor that connects the buttons.
void chaxunstudent::jitixiugai_Click(int which)
{
    if (!m_result || m_result->RecordCount() == 0) {
        Messages::show(QStringLiteral("请先查询数据！"));
        return;
    }
    const BulkChange& change = kBulkChanges[which];
    const QString column = QString::fromLatin1(change.column);
    // Must precede GetInput, which reads it in its constructor.
    getwhat = QString::fromUtf8(change.getwhat);
    returndata.clear();
    {
        // The block destroys the prompt before the confirmation appears. The answer outlives it
        // because it is kept in this window.
        GetInput prompt(this, column);
        prompt.exec();
    }
    // Copied first, then both exchange fields are emptied so nothing carries over to the next bulk
    // change.
    const QString value = returndata;
    getwhat.clear();
    returndata.clear();
    if (value.isEmpty())
        return;
    // Says how many students and which field before anything is written.
    const int count = m_result->RecordCount();
    const QString noun = QString::fromUtf8(change.noun);
    // For 35 students, column nianji and the value 2008级 this asks about "35 名学生的年级改为 2008级". Noun
    // and value go in with one arg() call, so a "%2" typed into the value is not replaced.
    if (!Messages::ask(QStringLiteral("将把找到的 %1 名学生的%2改为 %3，继续吗？")
                           .arg(count)
                           .arg(noun, value)))
        return;
    try {
        // Works on the rows already found and doesn't run the query again, so the count just
        // confirmed is that of the recordset handed over.
        StudentBulkChange::apply(*m_result, column, value);
        Messages::show(QStringLiteral("已把 %1 名学生的%2改为 %3。").arg(count).arg(noun, value));
    } catch (const DbError& error) {
        Messages::show(error.message(QStringLiteral("没有修改任何学生")), QString(),
                       Messages::Icon::Warning);
        // Replaces the recordset after a failure, so the window goes on with freshly read rows.
        showResult(SQLStr.open());
    }
}

// Hands over the query and not m_result, so the report reads the students itself and there is no
// check for an empty result here.
void chaxunstudent::dayinshuju_Click()
{
    ReportPreview::open(StudentReports::list(SQLStr, baobiaobiaoti->text()), this);
}

void chaxunstudent::daochuexcel_Click()
{
    if (!m_result || m_result->RecordCount() == 0) {
        Messages::show(QStringLiteral("请先查询数据！"));
        return;
    }
    QString path = FileDialogs::getSaveFileName(this, QStringLiteral("导出Excel"),
                                                QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (path.isEmpty())
        return;
    // "list" becomes "list.xlsx", while "list.XLSX" is kept.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    QProgressDialog progress(QStringLiteral("正在导出......"), QStringLiteral("取消"), 0,
                             m_result->RecordCount(), this);
    progress.setWindowModality(Qt::WindowModal);
    // An export done within half a second doesn't flash a dialog.
    progress.setMinimumDuration(500);
    // Writes the rows in m_result with the same columns the grid shows. A returned text means
    // failure and is shown; an empty one means there is nothing to report.
    const QString problem = StudentExport::writeXlsx(path, *m_result, StudentFields::queryColumns(),
                                                     [&progress](int done, int total) {
                                                         progress.setMaximum(total);
                                                         // For a modal progress dialog setValue() also
                                                         // processes events; that is how a click on cancel
                                                         // gets noticed while the export holds this thread.
                                                         // The next line passes it on as false.
                                                         progress.setValue(done);
                                                         return !progress.wasCanceled();
                                                     });
    if (!problem.isEmpty())
        Messages::show(problem, QString(), Messages::Icon::Warning);
}
