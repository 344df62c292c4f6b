/*
 * Lets a user enter new students one after another or edit one loaded student, with the photo and
 * the lists of comments, rewards and results. The inputs are built from
 * StudentFields::editorFields() and kept in m_fields by name; valueOf and showValue carry data
 * between them and the record's columns. The save buttons and the save on closing all go through
 * saveInto, which passes the typed values to StudentRecord::save with m_student as its target.
 * m_saved and m_filename together tell whether anything is unsaved, so code that loads a student,
 * or keeps the window open after storing one, must renew both.
 */
#include "examadmin/students/inputstudent.h"

#include "common/app/MsgForm.h"
#include "common/db/DbError.h"
#include "common/ui/DataGrid.h"
#include "common/ui/DatePicker.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/ListFill.h"
#include "common/ui/ReportPreview.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "common/util/NewId.h"
#include "common/util/NumberText.h"
#include "examadmin/grading/inputkaoshi.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/students/StudentFields.h"
#include "examadmin/students/StudentRecord.h"
#include "examadmin/students/StudentReports.h"
#include "examadmin/students/inputjiangfa.h"
#include "examadmin/students/inputpingyu.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Selects the whole text of a line field when the focus enters it.
class SelectAllOnFocus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The selection waits for the next turn of the event loop, because a mouse click that
        // gives the focus places the cursor afterwards and would undo a selection made at once.
        // With the field as the timer's context, the call is dropped if the field is destroyed
        // first.
        if (event->type() == QEvent::FocusIn)
            if (auto* field = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, field, [field] { field->selectAll(); });
        return QObject::eventFilter(watched, event);
    }
};

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

DataGrid* listGrid(const char* name, const QList<GridColumn>& columns, QWidget* parent)
{
    auto* grid = new DataGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setColumns(columns);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

} // namespace

inputstudent::inputstudent(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inputstudent"));
    setWindowTitle(QStringLiteral("输入学生资料"));
    // Leaving this way goes through close(), as tuichu does, so closeEvent can still ask about
    // unsaved changes.
    AdminWindows::makeWindow(this, [this] { close(); });

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // The field pointers such as id and xingbie are null until this returns, so it has to run
    // before the lists are filled and the defaults are set.
    buildFields(grid);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(150, 190);
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignCenter);
    zhaopian = button(QStringLiteral("照片图片文件..."), "zhaopian", this);
    auto* photoColumn = new QVBoxLayout;
    photoColumn->addWidget(Image1);
    photoColumn->addWidget(zhaopian);
    photoColumn->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addSpacing(10);
    top->addLayout(photoColumn);

    auto* hint = new QLabel(QStringLiteral("请使用TAB键切换输入域"), this);
    hint->setObjectName(QStringLiteral("tishi"));

    pingyuGrid = listGrid("pingyuGrid",
                          {{QStringLiteral("评语"), QStringLiteral("pingyu")},
                           {QStringLiteral("时间"), QStringLiteral("shijian")}},
                          this);
    jiangfaGrid = listGrid("jiangfaGrid",
                           {{QStringLiteral("奖罚项目名称 "), QStringLiteral("jiangfamingcheng")},
                            {QStringLiteral("时间"), QStringLiteral("shijian")}},
                           this);
    chengjiGrid = listGrid("chengjiGrid",
                           {{QStringLiteral("考试描述"), QStringLiteral("shitimiaoshu")},
                            {QStringLiteral("分数"), QStringLiteral("kaoshichengji")},
                            {QStringLiteral("年级"), QStringLiteral("kaoshirennianji")},
                            {QStringLiteral("考试类型"), QStringLiteral("kaoshileixing")}},
                           this);
    // The box parameter is a reference to the member pointer, so the lambda creates the group box
    // and stores it in the window in one go. The layout makes the grid a child of that box.
    auto frame = [this](QGroupBox*& box, const char* name, const QString& caption, DataGrid* g) {
        box = new QGroupBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(box);
        l->addWidget(g);
    };
    frame(pingyuFrame, "pingyuFrame", QStringLiteral("评语"), pingyuGrid);
    frame(jiangfaFrame, "jiangfaFrame", QStringLiteral("奖罚情况"), jiangfaGrid);
    frame(chengjiFrame, "chengjiFrame", QStringLiteral("考试成绩"), chengjiGrid);
    auto* lists = new QHBoxLayout;
    lists->addWidget(pingyuFrame, 1);
    lists->addWidget(jiangfaFrame, 1);
    lists->addWidget(chengjiFrame, 1);

    baocunxinshuju = button(QStringLiteral("保存新数据(&S)"), "baocunxinshuju", this);
    baocunxiugai = button(QStringLiteral("保存修改(&U)"), "baocunxiugai", this);
    lurupingyu = button(QStringLiteral("录入评语"), "lurupingyu", this);
    lurujiangfa = button(QStringLiteral("录入奖罚"), "lurujiangfa", this);
    shuruchengji = button(QStringLiteral("输入非网上考试成绩"), "shuruchengji", this);
    dayin = button(QStringLiteral("打印"), "dayin", this);
    tuichu = button(QStringLiteral("ESC退出"), "tuichu", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(hint);
    buttons->addStretch(1);
    for (QPushButton* b :
         {baocunxinshuju, baocunxiugai, lurupingyu, lurujiangfa, shuruchengji, dayin, tuichu})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addLayout(lists, 1);
    resize(1100, 760);

    connect(baocunxinshuju, &QPushButton::clicked, this, &inputstudent::baocunxinshuju_Click);
    connect(baocunxiugai, &QPushButton::clicked, this, &inputstudent::baocunxiugai_Click);
    connect(zhaopian, &QPushButton::clicked, this, &inputstudent::zhaopian_Click);
    connect(lurupingyu, &QPushButton::clicked, this, &inputstudent::lurupingyu_Click);
    connect(lurujiangfa, &QPushButton::clicked, this, &inputstudent::lurujiangfa_Click);
    connect(shuruchengji, &QPushButton::clicked, this, &inputstudent::shuruchengji_Click);
    connect(dayin, &QPushButton::clicked, this, &inputstudent::dayin_Click);
    connect(tuichu, &QPushButton::clicked, this, &QWidget::close);

    // Opening: a new student number, the lists, "男" and "良好", new mode.
    id->setText(NewId());
    // The lists are filled before a default is chosen, since index 0 selects nothing in an empty
    // box.
    fillLists();
    xingbie->setCurrentIndex(0);
    jiankangzhuangkuang->setCurrentIndex(0);
    // saveInto dereferences m_student for a new student too, so a recordset on the student table
    // has to be open before the first save.
    m_student =
        OpenRecordset(QStringLiteral("select * from student where id = ?"), {QStringLiteral("0")});
    setEditMode(false);
    // Taken last, so that the generated number and the preselected entries do not count as changes
    // when an untouched window is closed.
    m_saved.take(this);
}

bool inputstudent::hasUnsavedChanges() const
{
    // The photo is not held in an input field, so one that is chosen but not yet saved is
    // recognised by its path.
    return !m_filename.isEmpty() || m_saved.differs(this);
}

void inputstudent::closeEvent(QCloseEvent* event)
{
    // The lambda does the saving: in edit mode it changes the loaded record, in new mode it adds
    // one. It reports a failed save as false.
    const bool allowed = UnsavedChanges::allowClose(hasUnsavedChanges(), [this] {
        if (m_editMode && (!m_student || m_student->RecordCount() == 0))
            return true; // the loaded student is gone: nothing to save into
        return saveInto(!m_editMode);
    });
    if (!allowed) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Creates a label and an input for each entry of editorFields(), three pairs to a row, and then
// sets the named members from m_fields. The order of the entries is therefore the order on screen.
void inputstudent::buildFields(QGridLayout* grid)
{
    // The server's date is the starting value of ruxueshijian alone; the other date fields start
    // empty.
    const QDate today = Clock::GetServerTime().date();
    QList<QWidget*> enterFields;
    int cell = 0;
    for (const StudentFields::Field& f : StudentFields::editorFields()) {
        QWidget* w = nullptr;
        switch (f.input) {
        case StudentFields::Input::Text:
        case StudentFields::Input::Number:
            w = new QLineEdit(this);
            break;
        case StudentFields::Input::List: {
            auto* list = new QComboBox(this);
            list->setEditable(true);
            // Text that is not in the list stays as the field's value, but pressing Enter does not
            // add it to the choices.
            list->setInsertPolicy(QComboBox::NoInsert);
            list->addItems(f.fixedChoices);
            // Adding items to an empty box selects the first one, so the selection is taken back
            // and the field starts blank.
            list->setCurrentIndex(-1);
            w = list;
            break;
        }
        case StudentFields::Input::Date: {
            // A student's dates may be unknown (a student who has not
            // graduated has no graduation date): the field may stay empty.
            auto* picker =
                new DatePicker(f.name == QLatin1String("ruxueshijian") ? today : QDate(), this);
            picker->setEmptyAllowed(true);
            w = picker;
            break;
        }
        case StudentFields::Input::Lines:
            w = new QPlainTextEdit(this);
            w->setMaximumHeight(60);
            break;
        }
        w->setObjectName(f.name);
        m_fields.insert(f.name, w);
        // Enter has to remain a line break in a multi-line box, so such a box is left out of the
        // fields where Enter moves the focus.
        if (f.input != StudentFields::Input::Lines)
            enterFields << w;
        auto* label = new QLabel(f.label, this);
        label->setBuddy(w);
        // Rounding up finds the first row not yet begun: cell 27 gives row 9, while cell 28 means
        // row 9 is in use and (28 + 2) / 3 gives 10. The counter then skips the whole row, to 33
        // in the second case, so a following field starts at the left.
        if (f.input == StudentFields::Input::Lines) {
            // The remarks take a whole row.
            const int row = (cell + 2) / 3;
            grid->addWidget(label, row, 0, Qt::AlignTop | Qt::AlignRight);
            grid->addWidget(w, row, 1, 1, 5);
            cell = (row + 1) * 3;
            continue;
        }
        // A cell covers two grid columns, label then input: cell 7 lands in row 2 with its label
        // in column 2 and its input in column 3.
        grid->addWidget(label, cell / 3, (cell % 3) * 2, Qt::AlignRight);
        grid->addWidget(w, cell / 3, (cell % 3) * 2 + 1);
        ++cell;
    }
    // Columns 1, 3 and 5 hold the inputs, so extra width goes to them and not to the labels.
    for (int c = 1; c < 6; c += 2)
        grid->setColumnStretch(c, 1);

    // The cast gives null when the name is absent or the widget is of another kind. A field whose
    // kind changes in StudentFields therefore needs the matching helper below and the matching
    // member type.
    auto line = [this](const char* name) {
        return qobject_cast<QLineEdit*>(fieldWidget(QString::fromLatin1(name)));
    };
    auto list = [this](const char* name) {
        return qobject_cast<QComboBox*>(fieldWidget(QString::fromLatin1(name)));
    };
    auto date = [this](const char* name) {
        return qobject_cast<DatePicker*>(fieldWidget(QString::fromLatin1(name)));
    };
    id = line("id");
    myname = line("myname");
    xingbie = list("xingbie");
    shengri = date("shengri");
    minzu = list("minzu");
    nianji = list("nianji");
    banji = list("banji");
    dangqianzhuangtai = list("dangqianzhuangtai");
    jiankangzhuangkuang = list("jiankangzhuangkuang");
    lianxidianhua = line("lianxidianhua");
    jiguan = list("jiguan");
    jiatingzhuzhi = line("jiatingzhuzhi");
    youbian = line("youbian");
    zhengzhimianmao = list("zhengzhimianmao");
    fuqinxingming = line("fuqinxingming");
    fuqindanwei = line("fuqindanwei");
    fuqinlianxidianhua = line("fuqinlianxidianhua");
    muqinxingming = line("muqinxingming");
    muqindanwei = line("muqindanwei");
    muqinlianxidianhua = line("muqinlianxidianhua");
    ruxueshijian = date("ruxueshijian");
    ruxuezhuanye = list("ruxuezhuanye");
    biyeshijian = date("biyeshijian");
    biyezhuanye = list("biyezhuanye");
    biyelunwentimu = line("biyelunwentimu");
    biyelunwenchengji = line("biyelunwenchengji");
    biyezhenghao = line("biyezhenghao");
    beizhu = qobject_cast<QPlainTextEdit*>(fieldWidget(QStringLiteral("beizhu")));
    // Tab leaves the box instead of inserting a tab character, in keeping with the hint shown in
    // the window.
    beizhu->setTabChangesFocus(true);

    // The filter is a child of id and is deleted along with it.
    id->installEventFilter(new SelectAllOnFocus(id));
    for (QWidget* w : enterFields)
        AdminWindows::enterMovesFocus({w});
}

void inputstudent::fillLists()
{
    for (const StudentFields::Field& f : StudentFields::editorFields()) {
        // A field without a table keeps the fixed choices that buildFields gave it.
        if (f.listTable.isEmpty())
            continue;
        auto* list = qobject_cast<QComboBox*>(fieldWidget(f.name));
        // A table name cannot be bound as a parameter, so it is joined into the statement. It
        // comes from StudentFields, not from anything typed.
        RecordsetPtr rows = OpenRecordset(QStringLiteral("select * from ") + f.listTable +
                                          QStringLiteral(" order by id"));
        FillListFromRecordset(list, *rows, f.listColumn);
    }
}

// Shows the save button that fits the mode, and offers the comment, reward and result buttons only
// for a loaded student. It loads nothing itself: MyConndb fills the grids afterwards, while new
// mode detaches them.
void inputstudent::setEditMode(bool edit)
{
    m_editMode = edit;
    baocunxinshuju->setVisible(!edit);
    baocunxiugai->setVisible(edit);
    lurupingyu->setVisible(edit);
    lurujiangfa->setVisible(edit);
    shuruchengji->setVisible(edit);
    if (!edit) {
        pingyuGrid->setRecordset(nullptr);
        jiangfaGrid->setRecordset(nullptr);
        chengjiGrid->setRecordset(nullptr);
    }
}

// Tries the widget kinds in turn and takes a line field as the last case, so the name must be that
// of an editor field. An empty date gives a null variant, which keeps an unknown date apart from a
// real one.
QVariant inputstudent::valueOf(const QString& name) const
{
    QWidget* w = fieldWidget(name);
    if (auto* picker = qobject_cast<DatePicker*>(w))
        return picker->value().isValid() ? QVariant(picker->value()) : QVariant();
    if (auto* list = qobject_cast<QComboBox*>(w))
        return list->currentText();
    if (auto* lines = qobject_cast<QPlainTextEdit*>(w))
        return lines->toPlainText();
    const QString text = qobject_cast<QLineEdit*>(w)->text();
    // biyelunwenchengji is handed on as NumberText reads it; other line fields keep their text as
    // typed.
    if (name == QLatin1String("biyelunwenchengji"))
        return NumberText::read(text);
    return text;
}

// Counterpart of valueOf, with the same order of widget kinds; a null date empties the picker.
void inputstudent::showValue(const QString& name, const QVariant& value)
{
    QWidget* w = fieldWidget(name);
    if (auto* picker = qobject_cast<DatePicker*>(w)) {
        picker->setValue(value.isNull() ? QDate() : value.toDateTime().date());
    } else if (auto* list = qobject_cast<QComboBox*>(w)) {
        // An editable box takes the text even when no entry matches, so a stored value that is not
        // in the list is still shown and is not lost at the next save.
        list->setCurrentText(value.toString());
    } else if (auto* lines = qobject_cast<QPlainTextEdit*>(w)) {
        lines->setPlainText(value.toString());
    } else if (name == QLatin1String("biyelunwenchengji")) {
        qobject_cast<QLineEdit*>(w)->setText(value.isNull() ? QString()
                                                            : NumberText::show(value.toDouble()));
    } else {
        qobject_cast<QLineEdit*>(w)->setText(value.toString());
    }
}

QVariantHash inputstudent::typedValues() const
{
    QVariantHash values;
    // The values are keyed by database column while the widgets are looked up by field name, so
    // the two must not be mixed up here.
    for (const StudentFields::Field& f : StudentFields::editorFields())
        values.insert(f.column, valueOf(f.name));
    return values;
}

void inputstudent::showPhoto(const QImage& image)
{
    // The full-size picture is kept for the printed report; the label only gets a scaled copy.
    m_photo = image;
    if (image.isNull()) {
        Image1->clear();
        return;
    }
    // The box of 150 by 190 less 4 each way leaves 146 by 186, so a square photo of 1000 by 1000
    // is shown at 146 by 146.
    Image1->setPixmap(QPixmap::fromImage(image).scaled(
        Image1->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The caller puts the student number into id first. The record and the three lists are then
// queried by that number, and the fields are filled from the record.
void inputstudent::MyConndb()
{
    setEditMode(true);
    const QString number = id->text();
    m_student = OpenRecordset(QStringLiteral("select * from student where id = ?"), {number});
    m_pingyu = OpenRecordset(
        QStringLiteral("select * from pingyu where studentid = ? order by shijian"), {number});
    m_jiangfa = OpenRecordset(
        QStringLiteral("select * from jiangfa where studentid = ? order by shijian"), {number});
    m_chengji = OpenRecordset(
        QStringLiteral("select * from kaoshichengji where studentid = ? order by kaoshishijian"),
        {number});
    pingyuGrid->setRecordset(m_pingyu);
    jiangfaGrid->setRecordset(m_jiangfa);
    chengjiGrid->setRecordset(m_chengji);
    // A photo chosen for the student shown before must not be saved with this one.
    m_filename.clear();
    // baocunxiugai_Click and closeEvent test the same count, so neither tries to save into a
    // student that was not found.
    if (m_student->RecordCount() == 0) {
        showPhoto(QImage());
        m_saved.take(this);
        return;
    }
    m_student->MoveFirst();
    for (const StudentFields::Field& f : StudentFields::editorFields())
        showValue(f.name, m_student->Fields(f.column));
    m_picturename = m_student->Fields(QStringLiteral("picturename")).toString();
    // The photo is read only now, for the one student shown.
    showPhoto(m_picturename.isEmpty()
                  ? QImage()
                  : StudentPhoto::read(m_student->Fields(QStringLiteral("picture")).toByteArray()));
    // Taken after the last field is filled, otherwise the loaded values would count as the user's
    // edits.
    m_saved.take(this);
}

bool inputstudent::saveInto(bool asNew)
{
    // Runs before typedValues() reads the date fields; a false result ends the save with nothing
    // written.
    if (!DatePicker::confirmAll(this))
        return false;
    StudentRecord::SaveResult result;
    {
        // The inner block ends the busy notice before a message can open over the window.
        BusyNotice busy(this);
        result = StudentRecord::save(*m_student, asNew, typedValues(), m_filename);
    }
    // A successful save can bring a message too, so the icon follows result.saved and not the mere
    // presence of text.
    if (!result.message.isEmpty())
        Messages::show(result.message, QString(),
                       result.saved ? Messages::Icon::Information : Messages::Icon::Warning);
    // The number comes from the record and not from the input, so listeners get it as stored.
    if (result.saved)
        emit studentSaved(m_student->Fields(QStringLiteral("id")).toString());
    return result.saved;
}

void inputstudent::baocunxinshuju_Click()
{
    if (!saveInto(true))
        return; // the typed student stays on screen
    // The next entry: a new number, the personal fields emptied, the rest kept.
    myname->clear();
    myname->setFocus();
    // A fresh number keeps the next save from reusing that of the student just stored.
    id->setText(NewId());
    for (QLineEdit* f :
         {lianxidianhua, jiatingzhuzhi, fuqinxingming, fuqindanwei, fuqinlianxidianhua,
          muqinxingming, muqindanwei, biyelunwentimu, biyelunwenchengji, biyezhenghao})
        f->clear();
    showPhoto(QImage());
    m_filename.clear();
    // The prepared form is the new starting point, so closing without typing more does not ask.
    m_saved.take(this);
}

void inputstudent::baocunxiugai_Click()
{
    // The button is hidden in new mode, but the method is public, so it checks for itself that
    // there is a loaded record to change.
    if (!m_editMode || !m_student || m_student->RecordCount() == 0)
        return;
    if (saveInto(false)) {
        m_picturename = m_student->Fields(QStringLiteral("picturename")).toString();
        // The photo is stored by now; a path left here would mark the window as changed and be
        // passed to the next save again.
        m_filename.clear();
        m_saved.take(this);
    }
}

void inputstudent::zhaopian_Click()
{
    const QString path = FileDialogs::getOpenFileName(this, QStringLiteral("照片图片文件"));
    m_filename.clear();
    if (path.isEmpty())
        return;
    if (!StudentPhoto::isAcceptedName(path)) {
        Messages::show(QStringLiteral("请选择图片文件！"));
        return;
    }
    const StudentPhoto::Loaded photo = StudentPhoto::load(path);
    if (!photo.problem.isEmpty()) {
        Messages::show(photo.problem, QString(), Messages::Icon::Warning);
        return;
    }
    showPhoto(StudentPhoto::read(photo.bytes));
    // The path is kept only after the file has passed the name check and the load. Nothing is
    // stored yet: saveInto passes the path on, and until then it marks the window as changed.
    m_filename = path;
}

void inputstudent::lurupingyu_Click()
{
    inputpingyu window(id->text(), myname->text(), this);
    window.exec();
    // exec() returns when the dialog closes, and the list is read again whether or not a comment
    // was stored.
    rereadPingyu();
}

void inputstudent::lurujiangfa_Click()
{
    inputjiangfa window(id->text(), myname->text(), this);
    window.exec();
    // The dialog can store several entries while it is open; one read after it closes picks them
    // all up.
    rereadJiangfa();
}

void inputstudent::shuruchengji_Click()
{
    // The student's results of exams held on paper, with his grade and class.
    inputkaoshi* results = AdminWindows::open<inputkaoshi>();
    results->MyConndb(id->text(), myname->text(), nianji->currentText(), banji->currentText());
    // A change is reported by signal together with the student's number. It may concern another
    // student, so the list is read again only when the number matches the one being edited here.
    // With this as context, the connection ends with the window.
    connect(results, &inputkaoshi::resultsChanged, this, [this](const QString& number) {
        if (m_editMode && number == id->text())
            rereadChengji();
    });
}

void inputstudent::rereadPingyu()
{
    // Ascending shijian puts the oldest comment first.
    m_pingyu = OpenRecordset(
        QStringLiteral("select * from pingyu where studentid = ? order by shijian"), {id->text()});
    pingyuGrid->setRecordset(m_pingyu);
}

void inputstudent::rereadChengji()
{
    // The same statement as in MyConndb, so the rows keep their order when they are read again.
    m_chengji = OpenRecordset(
        QStringLiteral("select * from kaoshichengji where studentid = ? order by kaoshishijian"),
        {id->text()});
    chengjiGrid->reread(m_chengji);
}

void inputstudent::rereadJiangfa()
{
    m_jiangfa = OpenRecordset(
        QStringLiteral("select * from jiangfa where studentid = ? order by shijian"), {id->text()});
    jiangfaGrid->setRecordset(m_jiangfa);
}

void inputstudent::dayin_Click()
{
    // Only the number and the picture are passed. Text typed but not saved is thus not handed to
    // the report, while a newly chosen photo is, at full size.
    ReportPreview::open(StudentReports::oneStudent(id->text(), m_photo), this);
}
