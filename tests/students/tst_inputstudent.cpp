// The record editor through its window: entering students with photos,
// saving changes, native places, the fields kept for the next entry, and
// the comment and reward windows it opens.
#include "StudentTestSupport.h"
#include "TestDatabase.h"
#include "shell/ShellTestSupport.h"

#include "common/ui/DataGrid.h"
#include "common/ui/DatePicker.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/ReportPreview.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/grading/inputkaoshi.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/LoginValues.h"
#include "examadmin/students/inputjiangfa.h"
#include "examadmin/students/inputpingyu.h"
#include "examadmin/students/inputstudent.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace StudentTest;

// Drives the record editor by setting its fields and clicking its buttons, then compares what the
// window shows with what the student, native place, comment and reward tables hold. Qt Test runs
// init before and cleanup after every test function and every data row, so the tests do not build
// on each other's rows or messages. A test gets a blank editor from openEditor or one filled from
// a stored row from openLoaded, and both keep it in m_window. File names, answers and handlers for
// windows must be queued before the click that needs them. A new student's number has to be read
// before saving, because that save puts another one in the window.
class tst_inputstudent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void freshWindowIsInNewMode();
    void pictureChoice_data();
    void pictureChoice();
    void newStudentWithPhotoThenOneWithout();
    void fieldsKeptAndEmptiedForTheNextEntry();
    void thesisMark_data();
    void thesisMark();
    void nativePlaceAddedOnce();
    void duplicateNumberKeepsTheTypedStudent();
    void photoGoneBeforeSavingKeepsThePreviousPhoto();
    void loadedStudentKeepsPhotoWhenTelephoneChanges();
    void changedNumberLeavesCommentsWithTheOldNumber();
    void commentStoredClosesAndShowsInTheList();
    void twoIdenticalRewardsInARow();
    void deletingFromEmptyListsAsksNothing();
    void oneStudentReportInPdf();
    void saveThatFailedHalfWaySavesWhenTriedAgain_data();
    void saveThatFailedHalfWaySavesWhenTriedAgain();

private:
    // Both openers return a pointer that m_window owns. It is valid until the next opener call or
    // cleanup, so a test must not delete it.
    inputstudent* openEditor();
    inputstudent* openLoaded(const QString& id);
    QString photoFile(const QString& name, const QByteArray& bytes);
    void addPhotoStudent(const QString& id, const QByteArray& photo);

    // Declared before m_window, so that even without cleanup the window is destroyed first and its
    // database last. Its folder also takes the photo files and the exported PDF.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<inputstudent> m_window;
};

// Runs once before the first test. The two tools are needed by oneStudentReportInPdf, which reads
// the exported PDF back through them.
void tst_inputstudent::initTestCase()
{
    REQUIRE_TOOL("pdftotext");
    REQUIRE_TOOL("pdfimages");
}

// The order matters for the tests: the lists are filled before an editor opens, since the fresh
// window is expected to offer them already. The fixed time makes student numbers and comment times
// predictable, and the user name is what the comment window shows as the teacher.
void tst_inputstudent::init()
{
    m_db = std::make_unique<TestDatabase>();
    Messages::startRecording();
    Clock::setFixedTime(QDateTime(QDate(2026, 3, 9), QTime(10, 20, 30)));
    ProcessValues::CurrentUserName = QStringLiteral("李老师");
    // These two grades are the whole list, which is why the fresh window must count 2 and start
    // with 初一. 初二 is there as a choice that differs from the default.
    for (const char* name : {"初一", "初二"})
        addListRow(QStringLiteral("nianji"), QStringLiteral("nianjimingcheng"),
                   QString::fromUtf8(name));
    addListRow(QStringLiteral("banji"), QStringLiteral("banjimingcheng"), QStringLiteral("1班"));
    // 北京 is the one native place known at the start, so a test that enters it can show that a
    // known place is not added again.
    addListRow(QStringLiteral("jiguan"), QStringLiteral("jiguanmingcheng"), QStringLiteral("北京"));
}

// Undoes init. The window goes first, while the database and the recorded messages it may still
// use are in place; the database goes last.
void tst_inputstudent::cleanup()
{
    m_window.reset();
    Messages::stopRecording();
    Clock::useRealClock();
    m_db.reset();
}

// Assigning to m_window destroys an editor opened earlier in the same test. The window is really
// shown, because isVisible is false for the buttons of a window that is not.
inputstudent* tst_inputstudent::openEditor()
{
    m_window = std::make_unique<inputstudent>();
    m_window->show();
    return m_window.get();
}

// Loads by the number in the id field: the text has to be set before MyConndb is called, and the
// row has to be stored before that. Afterwards the editor is in edit mode, with 保存修改 in place of
// the button for new students.
inputstudent* tst_inputstudent::openLoaded(const QString& id)
{
    inputstudent* w = openEditor();
    w->id->setText(id);
    w->MyConndb();
    return w;
}

// Returns the full path, ready to hand to FileDialogs. The name may hold a folder as well, as in
// "album.gif/photo.png".
QString tst_inputstudent::photoFile(const QString& name, const QByteArray& bytes)
{
    return writeFile(m_db->folder() + QLatin1Char('/') + name, bytes);
}

// The photo, its type and the telephone are set by a second statement after the plain row is
// added. The telephone starts as 111, so a test that saves 222 can tell a written change from an
// untouched row.
void tst_inputstudent::addPhotoStudent(const QString& id, const QByteArray& photo)
{
    addStudent(id, QStringLiteral("王小明"), QStringLiteral("初一"), QStringLiteral("1班"));
    Db::exec(QStringLiteral("update student set picture = ?, picturename = ?, lianxidianhua = ? "
                            "where id = ?"),
             {photo, QStringLiteral("jpg"), QStringLiteral("111"), id});
}

void tst_inputstudent::freshWindowIsInNewMode()
{
    inputstudent* w = openEditor();
    QCOMPARE(w->windowTitle(), QStringLiteral("输入学生资料"));
    // The first 14 digits are the fixed time, 2026-03-09 10:20:30, and four more digits follow, 18
    // in all. The anchors refuse anything longer or shorter.
    QVERIFY(QRegularExpression(QStringLiteral("^20260309102030\\d{4}$"))
                .match(w->id->text())
                .hasMatch());
    QCOMPARE(w->xingbie->currentText(), QStringLiteral("男"));
    QCOMPARE(w->jiankangzhuangkuang->currentText(), QStringLiteral("良好"));
    // Index -1 means nothing is chosen: unlike sex and health, this field has no default the clerk
    // could save unnoticed.
    QCOMPARE(w->zhengzhimianmao->currentIndex(), -1);
    QCOMPARE(w->nianji->count(), 2);
    QCOMPARE(w->nianji->currentText(), QStringLiteral("初一"));
    // The delivered lists start with their first delivered entry.
    QCOMPARE(w->minzu->currentText(), QStringLiteral("汉族"));
    QCOMPARE(w->dangqianzhuangtai->currentText(), QStringLiteral("在读"));
    QCOMPARE(w->dangqianzhuangtai->count(), 5);
    QVERIFY(w->baocunxinshuju->isVisible());
    // These four work on a student who is already stored, so a new entry must not offer them.
    for (QPushButton* b : {w->baocunxiugai, w->lurupingyu, w->lurujiangfa, w->shuruchengji})
        QVERIFY2(!b->isVisible(), qPrintable(b->text()));
    QCOMPARE(w->pingyuGrid->model()->rowCount(), 0);
}

// The message column holds a fragment to look for, and an empty one means that no message may
// appear. The kept column says whether the choice survives in the window and in the saved row.
void tst_inputstudent::pictureChoice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("kept");
    const QByteArray jpg = pictureBytes("JPG");
    QTest::newRow("JPG in capitals") << "ZHANG.JPG" << jpg << "" << true;
    QTest::newRow("text file") << "notes.txt" << QByteArray("hello") << "请选择图片文件！" << false;
    QTest::newRow(".gif in a folder name, a picture inside")
        << "album.gif/photo.png" << pictureBytes("PNG") << "" << true;
    // The same notes.txt gets a different message here than in the row above without the folder:
    // ".gif" in the path gets it past the check of the name, and the check of the content then
    // refuses it. A picture in such a folder is taken, so the content has the last word.
    QTest::newRow(".gif in a folder name, text inside")
        << "album.gif/notes.txt" << QByteArray("hello") << "不是可以显示的图片" << false;
    QTest::newRow("picture name, no picture inside")
        << "broken.jpg" << QByteArray("\xff\xd8 not really") << "不是可以显示的图片" << false;
}

// Follows one choice through to the stored row. A refused file must leave no path and no image
// behind, or the save that follows would store it.
void tst_inputstudent::pictureChoice()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(bool, kept);
    inputstudent* w = openEditor();
    const QString path = photoFile(name, bytes);
    FileDialogs::setNextFileName(path);
    QTest::mouseClick(w->zhaopian, Qt::LeftButton);
    // value(0) gives an empty string when nothing was recorded, so a missing message fails the
    // check instead of reading past the end of the list.
    if (message.isEmpty())
        QVERIFY(Messages::recorded().isEmpty());
    else
        QVERIFY2(Messages::recorded().value(0).contains(message),
                 qPrintable(Messages::recorded().join(QLatin1Char('|'))));
    QCOMPARE(w->filename(), kept ? path : QString());
    QCOMPARE(!w->Image1->pixmap().isNull(), kept);

    // Saving afterwards stores the picture only when it was taken.
    const QString id = w->id->text();
    w->myname->setText(QStringLiteral("张三"));
    QTest::mouseClick(w->baocunxinshuju, Qt::LeftButton);
    // The stored bytes must equal the file's bytes, so the picture is neither scaled nor encoded
    // again. For a refused file a null column reads as an empty array, which equals QByteArray().
    QCOMPARE(studentValue(id, QStringLiteral("picture")).toByteArray(),
             kept ? bytes : QByteArray());
    QCOMPARE(studentValue(id, QStringLiteral("picturename")).toString().isEmpty(), !kept);
}

// Two entries in one window without reopening it: the first student's photo must not pass to the
// second, for whom none is chosen.
void tst_inputstudent::newStudentWithPhotoThenOneWithout()
{
    inputstudent* w = openEditor();
    const QByteArray jpg = pictureBytes("JPG", Qt::blue);
    FileDialogs::setNextFileName(photoFile(QStringLiteral("a.jpg"), jpg));
    QTest::mouseClick(w->zhaopian, Qt::LeftButton);
    const QString first = w->id->text();
    w->myname->setText(QStringLiteral("甲"));
    QTest::mouseClick(w->baocunxinshuju, Qt::LeftButton);
    QVERIFY(w->Image1->pixmap().isNull());
    QVERIFY(w->filename().isEmpty());

    const QString second = w->id->text();
    // The clock stands still, so a number made from the time alone would repeat here and the
    // second save would meet a duplicate.
    QVERIFY(second != first);
    w->myname->setText(QStringLiteral("乙"));
    QTest::mouseClick(w->baocunxinshuju, Qt::LeftButton);

    QCOMPARE(studentValue(first, QStringLiteral("picture")).toByteArray(), jpg);
    QCOMPARE(studentValue(first, QStringLiteral("picturename")).toString(), QStringLiteral("jpg"));
    // Null is required here, not just an empty value, so "no photo" stays distinct from a photo of
    // no bytes.
    QVERIFY(studentValue(second, QStringLiteral("picture")).isNull());
    QCOMPARE(studentValue(second, QStringLiteral("picturename")).toString(), QString());
    QCOMPARE(studentValue(second, QStringLiteral("name")).toString(), QStringLiteral("乙"));
}

void tst_inputstudent::fieldsKeptAndEmptiedForTheNextEntry()
{
    inputstudent* w = openEditor();
    // Each key is both the column's name and the start of the text typed into its field, for
    // example "youbian 值". A field saved into the wrong column therefore shows up as the wrong
    // text.
    QMap<QString, QLineEdit*> lines{
        {QStringLiteral("lianxidianhua"), w->lianxidianhua},
        {QStringLiteral("jiatingzhuzhi"), w->jiatingzhuzhi},
        {QStringLiteral("youbian"), w->youbian},
        {QStringLiteral("fuqinxingming"), w->fuqinxingming},
        {QStringLiteral("fuqindanwei"), w->fuqindanwei},
        {QStringLiteral("fuqinlianxidianhua"), w->fuqinlianxidianhua},
        {QStringLiteral("muqinxingming"), w->muqinxingming},
        {QStringLiteral("muqindanwei"), w->muqindanwei},
        {QStringLiteral("muqinlianxidianhua"), w->muqinlianxidianhua},
        {QStringLiteral("biyelunwentimu"), w->biyelunwentimu},
        {QStringLiteral("biyezhenghao"), w->biyezhenghao},
    };
    for (auto it = lines.begin(); it != lines.end(); ++it)
        it.value()->setText(it.key() + QStringLiteral(" 值"));
    w->myname->setText(QStringLiteral("赵六"));
    w->biyelunwenchengji->setText(QStringLiteral("90"));
    w->beizhu->setPlainText(QStringLiteral("第一行\n第二行"));
    w->nianji->setCurrentText(QStringLiteral("初二"));
    w->shengri->setValue(QDate(2012, 5, 6));
    const QString id = w->id->text();
    QTest::mouseClick(w->baocunxinshuju, Qt::LeftButton);

    // Stored as typed, without trimming.
    for (auto it = lines.begin(); it != lines.end(); ++it)
        QCOMPARE(studentValue(id, it.key()).toString(), it.key() + QStringLiteral(" 值"));
    QCOMPARE(studentValue(id, QStringLiteral("shengri")).toString(),
             QStringLiteral("2012-05-06 00:00:00"));
    QCOMPARE(studentValue(id, QStringLiteral("beizhu")).toString(),
             QStringLiteral("第一行\n第二行"));

    // Nine of the eleven fields are emptied. youbian and muqinlianxidianhua are left out on
    // purpose of the list, because their text stays for the next entry.
    const QStringList emptied =
        QStringLiteral("lianxidianhua jiatingzhuzhi fuqinxingming fuqindanwei "
                       "fuqinlianxidianhua muqinxingming muqindanwei biyelunwentimu "
                       "biyezhenghao")
            .split(QLatin1Char(' '));
    // Checks both directions at once: a listed field must be empty, and one that is not listed
    // must still have its text.
    for (auto it = lines.begin(); it != lines.end(); ++it)
        QCOMPARE(it.value()->text().isEmpty(), emptied.contains(it.key()));
    QVERIFY(w->myname->text().isEmpty());
    // Focus belongs on the name for the next entry. The second half lets the check pass where no
    // widget has the focus, as when the display never activates the window.
    QVERIFY(w->myname->hasFocus() || !QApplication::focusWidget());
    QVERIFY(w->biyelunwenchengji->text().isEmpty());
    QCOMPARE(w->beizhu->toPlainText(), QStringLiteral("第一行\n第二行"));
    QCOMPARE(w->nianji->currentText(), QStringLiteral("初二"));
    QCOMPARE(w->shengri->value(), QDate(2012, 5, 6));
    QVERIFY(w->id->text() != id);
}

// The number at the start of the text counts and the rest is dropped, so "85.5分" gives 85.5.
// Leading blanks are skipped, and text without a number gives 0 instead of stopping the save.
void tst_inputstudent::thesisMark_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::newRow("85.5分") << "85.5分" << 85.5;
    QTest::newRow("leading blanks") << "  92" << 92.0;
    QTest::newRow("no number") << "优秀" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void tst_inputstudent::thesisMark()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    inputstudent* w = openEditor();
    const QString id = w->id->text();
    w->biyelunwenchengji->setText(typed);
    QTest::mouseClick(w->baocunxinshuju, Qt::LeftButton);
    QCOMPARE(studentValue(id, QStringLiteral("biyelunwenchengji")).toDouble(), stored);
}

// Saves four students. The first adds 湖南长沙; the second finds it still in the field and already
// listed; the third differs only by blanks around it; the fourth uses 北京 from init. The list
// therefore grows from 1 to 2.
void tst_inputstudent::nativePlaceAddedOnce()
{
    inputstudent* w = openEditor();
    const int before = count(QStringLiteral("jiguan"));
    w->jiguan->setCurrentText(QStringLiteral("湖南长沙"));
    QTest::mouseClick(w->baocunxinshuju, Qt::LeftButton);
    QTest::mouseClick(w->baocunxinshuju, Qt::LeftButton);
    w->jiguan->setCurrentText(QStringLiteral(" 湖南长沙 "));
    QTest::mouseClick(w->baocunxinshuju, Qt::LeftButton);
    w->jiguan->setCurrentText(QStringLiteral("北京"));
    QTest::mouseClick(w->baocunxinshuju, Qt::LeftButton);
    QCOMPARE(count(QStringLiteral("jiguan")), before + 1);
    QCOMPARE(
        count(QStringLiteral("jiguan where jiguanmingcheng = ?"), {QStringLiteral("湖南长沙")}), 1);
    // All four saves must have stored a student, otherwise the unchanged list would prove nothing.
    QCOMPARE(count(QStringLiteral("student")), 4);
    // The student keeps the place as typed.
    QCOMPARE(count(QStringLiteral("student where jiguan = ?"), {QStringLiteral(" 湖南长沙 ")}), 1);
}

// A number already taken is refused with one message that names it. The stored student is not
// overwritten, and the typed fields are not emptied as they are after a successful save.
void tst_inputstudent::duplicateNumberKeepsTheTypedStudent()
{
    addStudent(QStringLiteral("2025001"), QStringLiteral("先来的"));
    inputstudent* w = openEditor();
    w->id->setText(QStringLiteral("2025001"));
    w->myname->setText(QStringLiteral("后来的"));
    w->lianxidianhua->setText(QStringLiteral("13900000000"));
    QTest::mouseClick(w->baocunxinshuju, Qt::LeftButton);
    QCOMPARE(Messages::recorded().size(), 1);
    QVERIFY(Messages::recorded().first().contains(QStringLiteral("2025001")));
    QCOMPARE(count(QStringLiteral("student")), 1);
    QCOMPARE(studentValue(QStringLiteral("2025001"), QStringLiteral("name")).toString(),
             QStringLiteral("先来的"));
    QCOMPARE(w->myname->text(), QStringLiteral("后来的"));
    QCOMPARE(w->lianxidianhua->text(), QStringLiteral("13900000000"));
    // With another number the same entry is saved.
    w->id->setText(QStringLiteral("2025002"));
    QTest::mouseClick(w->baocunxinshuju, Qt::LeftButton);
    QCOMPARE(studentValue(QStringLiteral("2025002"), QStringLiteral("lianxidianhua")).toString(),
             QStringLiteral("13900000000"));
}

// A chosen file is read when saving, not only when chosen, so it can vanish in between. The save
// then warns once and still writes the other changes, here the telephone from 111 to 222, while
// the photo column keeps its old bytes.
void tst_inputstudent::photoGoneBeforeSavingKeepsThePreviousPhoto()
{
    const QByteArray old = pictureBytes("JPG", Qt::green);
    addPhotoStudent(QStringLiteral("P1"), old);
    inputstudent* w = openLoaded(QStringLiteral("P1"));
    const QString path = photoFile(QStringLiteral("new.jpg"), pictureBytes("JPG", Qt::blue));
    FileDialogs::setNextFileName(path);
    QTest::mouseClick(w->zhaopian, Qt::LeftButton);
    QCOMPARE(w->filename(), path);
    QFile::remove(path);
    w->lianxidianhua->setText(QStringLiteral("222"));
    QTest::mouseClick(w->baocunxiugai, Qt::LeftButton);
    QCOMPARE(Messages::recorded().size(), 1);
    QVERIFY(Messages::recorded().first().contains(QStringLiteral("已不存在")));
    QCOMPARE(studentValue(QStringLiteral("P1"), QStringLiteral("picture")).toByteArray(), old);
    QCOMPARE(studentValue(QStringLiteral("P1"), QStringLiteral("lianxidianhua")).toString(),
             QStringLiteral("222"));
}

void tst_inputstudent::loadedStudentKeepsPhotoWhenTelephoneChanges()
{
    const QByteArray photo = pictureBytes("JPG", Qt::yellow, 60);
    addPhotoStudent(QStringLiteral("P2"), photo);
    Db::exec(QStringLiteral("update student set shengri = ?, biyelunwenchengji = ? where id = ?"),
             {QStringLiteral("2011-02-03 00:00:00"), 0.5, QStringLiteral("P2")});
    inputstudent* w = openLoaded(QStringLiteral("P2"));
    QVERIFY(w->isEditMode());
    QCOMPARE(w->myname->text(), QStringLiteral("王小明"));
    QCOMPARE(w->nianji->currentText(), QStringLiteral("初一"));
    QCOMPARE(w->shengri->value(), QDate(2011, 2, 3));
    // A stored 0.5 is shown as " .5", with a blank in front and no zero before the point. The
    // check expects that form exactly.
    QCOMPARE(w->biyelunwenchengji->text(), QStringLiteral(" .5"));
    QVERIFY(!w->Image1->pixmap().isNull());
    QVERIFY(w->baocunxiugai->isVisible());
    QVERIFY(!w->baocunxinshuju->isVisible());
    QVERIFY(w->lurupingyu->isVisible() && w->lurujiangfa->isVisible());

    // The results of exams held on paper open for this student.
    QTest::mouseClick(w->shuruchengji, Qt::LeftButton);
    // The results window is looked up among the open admin windows, since the click returns no
    // pointer to it. The test deletes it below, before the editor saves and before cleanup takes
    // the database away.
    inputkaoshi* results = AdminWindows::find<inputkaoshi>();
    QVERIFY(results);
    QCOMPARE(results->studentid->text(), QStringLiteral("P2"));
    QCOMPARE(results->myname->text(), QStringLiteral("王小明"));
    delete results;

    w->lianxidianhua->setText(QStringLiteral("13811112222"));
    QTest::mouseClick(w->baocunxiugai, Qt::LeftButton);
    QVERIFY(Messages::recorded().isEmpty());
    QCOMPARE(studentValue(QStringLiteral("P2"), QStringLiteral("lianxidianhua")).toString(),
             QStringLiteral("13811112222"));
    // No picture was chosen in this session, and that has to mean "leave the photo alone", not
    // "store none". The type must survive with it.
    QCOMPARE(studentValue(QStringLiteral("P2"), QStringLiteral("picture")).toByteArray(), photo);
    QCOMPARE(studentValue(QStringLiteral("P2"), QStringLiteral("picturename")).toString(),
             QStringLiteral("jpg"));
    QCOMPARE(count(QStringLiteral("student")), 1);
    // Fields stay as they were after saving changes.
    QCOMPARE(w->lianxidianhua->text(), QStringLiteral("13811112222"));
}

// Saving under another number renames the row: NEW exists once and OLD is gone. The comment keeps
// OLD as its studentid, so after a rename it no longer belongs to any stored student.
void tst_inputstudent::changedNumberLeavesCommentsWithTheOldNumber()
{
    addStudent(QStringLiteral("OLD"), QStringLiteral("甲"));
    Db::exec(QStringLiteral("insert into pingyu (id, studentid, pingyu) values (?, ?, ?)"),
             {QStringLiteral("C1"), QStringLiteral("OLD"), QStringLiteral("好")});
    inputstudent* w = openLoaded(QStringLiteral("OLD"));
    QCOMPARE(w->pingyuGrid->model()->rowCount(), 1);
    w->id->setText(QStringLiteral("NEW"));
    QTest::mouseClick(w->baocunxiugai, Qt::LeftButton);
    QCOMPARE(count(QStringLiteral("student where id = ?"), {QStringLiteral("NEW")}), 1);
    QCOMPARE(count(QStringLiteral("student where id = ?"), {QStringLiteral("OLD")}), 0);
    QCOMPARE(count(QStringLiteral("pingyu where studentid = ?"), {QStringLiteral("OLD")}), 1);
}

void tst_inputstudent::commentStoredClosesAndShowsInTheList()
{
    addStudent(QStringLiteral("S1"), QStringLiteral("钱七"));
    inputstudent* w = openLoaded(QStringLiteral("S1"));
    QString seenId, seenName, seenTeacher;
    // Starts as true so that the check below also fails if the handler never ran.
    bool stillOpen = true;
    // Registered before the click, because the comment window does its work while that click is
    // being handled. The handler writes to local variables by reference, and the checks right
    // after the click rely on it having finished.
    ShellTest::whenShown<inputpingyu>(this, [&](inputpingyu* c) {
        seenId = c->studentid->text();
        seenName = c->myname->text();
        seenTeacher = c->laoshi->text();
        c->pingyu->setPlainText(QStringLiteral("学习认真，乐于助人。"));
        QTest::mouseClick(c->Command1, Qt::LeftButton);
        stillOpen = c->isVisible();
    });
    QTest::mouseClick(w->lurupingyu, Qt::LeftButton);
    QCOMPARE(seenId, QStringLiteral("S1"));
    QCOMPARE(seenName, QStringLiteral("钱七"));
    QCOMPARE(seenTeacher, QStringLiteral("李老师"));
    QVERIFY(!stillOpen);
    QCOMPARE(w->pingyuGrid->model()->rowCount(), 1);
    QCOMPARE(w->pingyuGrid->model()->index(0, 0).data().toString(),
             QStringLiteral("学习认真，乐于助人。"));
    // The time comes from the fixed clock, and the student's name is stored in the comment's own
    // row beside the number.
    QCOMPARE(Db::scalar(QStringLiteral("select shijian from pingyu")).toString(),
             QStringLiteral("2026-03-09 10:20:30"));
    QCOMPARE(Db::scalar(QStringLiteral("select studentname from pingyu")).toString(),
             QStringLiteral("钱七"));
}

// Unlike the comment window, the reward window stays open after Command1 and keeps its text, so a
// second click stores the same reward again. Both are wanted as separate rows.
void tst_inputstudent::twoIdenticalRewardsInARow()
{
    addStudent(QStringLiteral("S2"), QStringLiteral("孙八"));
    inputstudent* w = openLoaded(QStringLiteral("S2"));
    // No grid can report -1 rows, so a handler that never ran cannot be mistaken for an empty
    // list.
    int rowsShown = -1;
    ShellTest::whenShown<inputjiangfa>(this, [&](inputjiangfa* r) {
        r->jiangfamingcheng->setText(QStringLiteral("三好学生"));
        r->zhixingdanwei->setText(QStringLiteral("教育局"));
        r->jibie->setCurrentText(QStringLiteral("市级"));
        r->shijian->setValue(QDate(2025, 12, 1));
        r->beizhu->setPlainText(QStringLiteral("表彰"));
        QTest::mouseClick(r->Command1, Qt::LeftButton);
        QTest::mouseClick(r->Command1, Qt::LeftButton);
        rowsShown = r->DataGrid1->model()->rowCount();
        QCOMPARE(r->jiangfamingcheng->text(), QStringLiteral("三好学生"));
        QTest::mouseClick(r->Command3, Qt::LeftButton);
    });
    QTest::mouseClick(w->lurujiangfa, Qt::LeftButton);
    QCOMPARE(rowsShown, 2);
    QCOMPARE(w->jiangfaGrid->model()->rowCount(), 2);
    QSqlQuery q(Db::SharedConnection());
    q.exec(QStringLiteral("select id, studentid, jiangfamingcheng, zhixingdanwei, jibie, shijian, "
                          "beizhu from jiangfa order by id"));
    QStringList ids, rest;
    while (q.next()) {
        ids << q.value(0).toString();
        QStringList values;
        // Starts at 1 to leave out the id, the one column in which the two rows must differ. The
        // other six are joined so that one comparison covers them.
        for (int c = 1; c < 7; ++c)
            values << q.value(c).toString();
        rest << values.join(QLatin1Char('|'));
    }
    QCOMPARE(ids.size(), 2);
    QVERIFY(ids.at(0) != ids.at(1));
    QCOMPARE(rest.at(0), rest.at(1));
    QCOMPARE(rest.at(0), QStringLiteral("S2|三好学生|教育局|市级|2025-12-01 00:00:00|表彰"));
}

void tst_inputstudent::deletingFromEmptyListsAsksNothing()
{
    addStudent(QStringLiteral("S3"), QStringLiteral("周九"));
    inputstudent* w = openLoaded(QStringLiteral("S3"));
    // A yes is already waiting, so if either window did ask, the question would be recorded and
    // the check for no messages would fail.
    Messages::setNextAnswers({true});
    ShellTest::whenShown<inputpingyu>(this, [](inputpingyu* c) {
        QTest::mouseClick(c->Command2, Qt::LeftButton);
        QTest::mouseClick(c->Command3, Qt::LeftButton);
    });
    QTest::mouseClick(w->lurupingyu, Qt::LeftButton);
    ShellTest::whenShown<inputjiangfa>(this, [](inputjiangfa* r) {
        QTest::mouseClick(r->Command2, Qt::LeftButton);
        QTest::mouseClick(r->Command3, Qt::LeftButton);
    });
    QTest::mouseClick(w->lurujiangfa, Qt::LeftButton);
    QVERIFY(Messages::recorded().isEmpty());
    QCOMPARE(count(QStringLiteral("pingyu")), 0);

    // With a row, deleting asks and deletes.
    Db::exec(
        QStringLiteral("insert into jiangfa (id, studentid, jiangfamingcheng) values (?, ?, ?)"),
        {QStringLiteral("J1"), QStringLiteral("S3"), QStringLiteral("迟到")});
    // The same steps with one reward stored, to show that the silence above came from the empty
    // list. The row is put straight into the table, so the reward window has to read it on
    // opening; clicking its cell makes it the current one before Command2.
    Messages::setNextAnswers({true});
    ShellTest::whenShown<inputjiangfa>(this, [](inputjiangfa* r) {
        ShellTest::clickGridCell(r->DataGrid1, 0);
        QTest::mouseClick(r->Command2, Qt::LeftButton);
        QTest::mouseClick(r->Command3, Qt::LeftButton);
    });
    QTest::mouseClick(w->lurujiangfa, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("您确认删除当前纪录吗？")});
    QCOMPARE(count(QStringLiteral("jiangfa")), 0);
    // The editor's own list must follow once the reward window has closed, without loading the
    // student again.
    QCOMPARE(w->jiangfaGrid->model()->rowCount(), 0);
}

// Checks the report by its output: the page count in the preview, then text and images taken from
// the exported file. The photo and the mark are stored before loading, so they must come through
// the editor.
void tst_inputstudent::oneStudentReportInPdf()
{
    addPhotoStudent(QStringLiteral("R2026"), pictureBytes("JPG", Qt::darkCyan, 80));
    Db::exec(
        QStringLiteral("update student set jiatingzhuzhi = ?, biyelunwenchengji = ? where id = ?"),
        {QStringLiteral("长沙市岳麓区"), 85.5, QStringLiteral("R2026")});
    inputstudent* w = openLoaded(QStringLiteral("R2026"));
    QTest::mouseClick(w->dayin, Qt::LeftButton);
    auto* preview = w->findChild<ReportPreview*>();
    QVERIFY(preview);
    QCOMPARE(preview->pageCount(), 1);
    const QString pdf = m_db->folder() + QStringLiteral("/one.pdf");
    FileDialogs::setNextFileName(pdf);
    preview->exportPdf();
    const QString text = pdfText(pdf);
    // Label and value are looked for as one string, such as 毕业论文成绩85.5, which ties each value to
    // its own label.
    for (const QString& expected : {QStringLiteral("学生情况明细表"), QStringLiteral("学号:R2026"),
                                    QStringLiteral("姓名王小明"), QStringLiteral("年级初一"),
                                    QStringLiteral("家庭住址长沙市岳麓区"),
                                    QStringLiteral("毕业论文成绩85.5"), QStringLiteral("毕业证号")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in ") + text));
    // Below the headings pdfimages prints one line for each image, so 3 lines mean exactly one
    // image, the photo.
    const QString images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QCOMPARE(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3); // two heading lines
}

// The two rows take different statements: a new student is inserted, a loaded one updated. Both
// have to be undone when the later step fails.
void tst_inputstudent::saveThatFailedHalfWaySavesWhenTriedAgain_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::newRow("new student") << false;
    QTest::newRow("loaded student") << true;
}

void tst_inputstudent::saveThatFailedHalfWaySavesWhenTriedAgain()
{
    // The student row is written, then the new native place is refused:
    // the whole save is taken back, and the same input saves once the
    // database takes it, without a word of another user's change.
    QFETCH(bool, loaded);
    if (loaded)
        addStudent(QStringLiteral("P7"), QStringLiteral("王小明"), QStringLiteral("初一"),
                   QStringLiteral("1班"));
    inputstudent* w = loaded ? openLoaded(QStringLiteral("P7")) : openEditor();
    if (!loaded) {
        w->id->setText(QStringLiteral("P7"));
        w->myname->setText(QStringLiteral("王小明"));
    }
    // Counted before any save: 0 for the new student and 1 for the loaded one.
    const int students = count(QStringLiteral("student"));
    w->lianxidianhua->setText(QStringLiteral("13800000000"));
    w->jiguan->setCurrentText(QStringLiteral("湖南长沙"));
    QPushButton* save = loaded ? w->baocunxiugai : w->baocunxinshuju;
    // Only inserts into the native place table are refused. 湖南长沙 is not listed yet, so the save
    // has to attempt one.
    TestDatabase::refuseWrites(QStringLiteral("refuse"), QStringLiteral("INSERT"),
                               QStringLiteral("jiguan"));
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(Messages::recorded().size(), 1);
    QCOMPARE(count(QStringLiteral("student")), students);
    // The row count alone cannot show an update that was kept, because it stays 1 for the loaded
    // student. Looking for the new telephone covers that case.
    QCOMPARE(
        count(QStringLiteral("student where lianxidianhua = ?"), {QStringLiteral("13800000000")}),
        0);
    QCOMPARE(w->lianxidianhua->text(), QStringLiteral("13800000000"));

    TestDatabase::allowWrites(QStringLiteral("refuse"), QStringLiteral("jiguan"));
    // Drops the message of the first attempt, so the loop below judges the second one alone. Other
    // messages are let through; only the database failure text fails the test.
    Messages::clearRecorded();
    QTest::mouseClick(save, Qt::LeftButton);
    for (const QString& shown : Messages::recorded())
        QVERIFY2(!shown.contains(QStringLiteral("数据库操作失败")), qPrintable(shown));
    QCOMPARE(count(QStringLiteral("student")), loaded ? students : students + 1);
    QCOMPARE(studentValue(QStringLiteral("P7"), QStringLiteral("lianxidianhua")).toString(),
             QStringLiteral("13800000000"));
    // Exactly one: the refused attempt left nothing, and the second added the place once.
    QCOMPARE(
        count(QStringLiteral("jiguan where jiguanmingcheng = ?"), {QStringLiteral("湖南长沙")}), 1);
}

// Supplies main with a QApplication, which the widgets need. The moc output is included after it
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(tst_inputstudent)
#include "tst_inputstudent.moc"
