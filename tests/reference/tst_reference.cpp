// The four reference-list windows: one implementation, told apart by its
// table. Names are stored as typed, repeated names are kept, deleting asks
// nothing, and an empty list deletes nothing.
#include "TestDatabase.h"
#include "shell/ShellTestSupport.h"

#include "common/util/Messages.h"
#include "examadmin/reference/ReferenceListForm.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/LoginValues.h"
#include "examadmin/shell/mainform.h"

#include <QAbstractItemModelTester>
#include <QLabel>

using namespace ShellTest;

// A slot ending in _data supplies the rows for the test of the same name, and QtTest runs init()
// and cleanup() around every row. A row therefore starts on a new TestDatabase and an empty
// message record, and no test can lean on names that another one saved.
class tst_reference : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowLooksAsListed_data();
    void windowLooksAsListed();
    void savingStoresTheTextAsTyped_data();
    void savingStoresTheTextAsTyped();
    void deletingAsksNothing_data();
    void deletingAsksNothing();
    void deletingAnEmptyListDoesNothing_data();
    void deletingAnEmptyListDoesNothing();
    void deletedNameStaysWhereItWasUsed();
    void mainWindowOpensEachListOnce_data();
    void mainWindowOpensEachListOnce();

private:
    static void addColumns();
    static QStringList storedNames(const ReferenceList& list);
    static int nameColumnOf(const ReferenceListForm& window);

    std::unique_ptr<TestDatabase> m_db;
};

// The database has to exist before a test body runs, because the windows are built there and read
// their lists at once. The handler given to mainform does nothing, so ending the program from a
// window leaves the test process alone.
void tst_reference::init()
{
    m_db = std::make_unique<TestDatabase>();
    Messages::startRecording();
    mainform::setEndProgramHandler([] {});
}

void tst_reference::cleanup()
{
    Messages::stopRecording();
    mainform::setEndProgramHandler({});
    // The windows are locals of the test functions and are already destroyed here, so nothing
    // still shows rows of the database when it goes.
    m_db.reset();
}

void tst_reference::addColumns()
{
    QTest::addColumn<QString>("windowName");
    // QTest::newRow copies its tag, so the temporary bytes from qPrintable may vanish after the
    // statement. A list added to ReferenceList::all() gets its rows in the three tests that call
    // this, without further edits.
    for (const ReferenceList& list : ReferenceList::all())
        QTest::newRow(qPrintable(list.windowName)) << list.windowName;
}

// Reads the table directly, past the window and its grid, so a test can tell what was stored from
// what is merely displayed. A null name comes back as an empty string.
QStringList tst_reference::storedNames(const ReferenceList& list)
{
    QStringList names;
    QSqlQuery q(Db::SharedConnection());
    // Table and column names cannot be bound as SQL parameters, so they are joined into the text.
    // They come from the list's own definition, not from typed input.
    q.exec(QStringLiteral("select ") + list.nameColumn + QStringLiteral(" from ") + list.table +
           QStringLiteral(" order by id"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// Looks for the designed heading first and falls back to the database column name, so it works
// whichever of the two the grid shows. The result is an index into gridHeadings(), or -1 when
// neither is there.
int tst_reference::nameColumnOf(const ReferenceListForm& window)
{
    const QStringList headings = gridHeadings(window.DataGrid1);
    const int designed = headings.indexOf(window.list().heading);
    return designed >= 0 ? designed : headings.indexOf(window.list().nameColumn);
}

void tst_reference::windowLooksAsListed_data()
{
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("headings");
    // The "&" marks the Alt key letter, and text() returns it unchanged, so it belongs in the
    // expected value. The "majors" row has its own list because its buttons carry no such letters.
    const QStringList withKeys{QStringLiteral("保存(&S)"), QStringLiteral("删除(&D)"),
                               QStringLiteral("退出")};
    QTest::newRow("grades") << "inputnianji"
                            << "输入年级资料"
                            << "年级名称" << withKeys << QStringList{QStringLiteral("年级名称")};
    QTest::newRow("classes") << "inputbanji"
                             << "处理班级资料"
                             << "班级名称" << withKeys << QStringList{QStringLiteral("班级名称")};
    QTest::newRow("subjects") << "inputkebie"
                              << "输入科别"
                              << "课程名称" << withKeys << QStringList{QStringLiteral("课程名称")};
    // Here the label ends in a full-width colon and the grid heading does not, which is why label
    // and heading are separate columns.
    QTest::newRow("majors") << "inputzhuanyeForm"
                            << "输入专业"
                            << "专业名称："
                            << QStringList{QStringLiteral("保存"), QStringLiteral("删除"),
                                           QStringLiteral("退出")}
                            << QStringList{QStringLiteral("专业名称")};
}

void tst_reference::windowLooksAsListed()
{
    QFETCH(QString, windowName);
    QFETCH(QString, caption);
    QFETCH(QString, label);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, headings);
    const ReferenceList* list = ReferenceList::byWindow(windowName);
    // Leaves the test on an unknown window name, before the pointer is dereferenced.
    QVERIFY(list);
    ReferenceListForm window(*list);
    QCOMPARE(window.objectName(), windowName);
    QCOMPARE(window.windowTitle(), caption);
    QCOMPARE(window.Label1->text(), label);
    QCOMPARE(
        (QStringList{window.Command1->text(), window.Command2->text(), window.Command3->text()}),
        commands);
    QCOMPARE(gridHeadings(window.DataGrid1), headings);

    // "退出" and Escape close the window.
    window.show();
    // Keys that act as shortcuts reach only the active window, so Escape has to wait for
    // activation.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.Text1, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    // Closing hides the window but leaves the object alive, so the same one can be shown again to
    // try the button.
    window.show();
    QTest::mouseClick(window.Command3, Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

void tst_reference::savingStoresTheTextAsTyped_data()
{
    addColumns();
}

void tst_reference::savingStoresTheTextAsTyped()
{
    QFETCH(QString, windowName);
    const ReferenceList& list = *ReferenceList::byWindow(windowName);
    ReferenceListForm window(list);
    // Watches the grid's model during the saves below and reports a broken row count or signal
    // order as a test failure. It must be attached before the first change.
    QAbstractItemModelTester tester(window.DataGrid1->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    window.show();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // check in the loop depends on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Five names, chosen for what could go wrong: a repeat, an empty one, blanks at both ends, and
    // an apostrophe, which would end an SQL literal if the name were pasted into the statement.
    const QStringList typed{QStringLiteral("高一(3)班"), QStringLiteral("高一(3)班"), QString(),
                            QStringLiteral("  带空格的名称 "), QStringLiteral("O'Neil班")};
    for (const QString& name : typed) {
        window.Text1->setText(name);
        QTest::mouseClick(window.Command1, Qt::LeftButton);
        // A save empties the box and puts the focus back in it, so the next name can be typed
        // straight away.
        QCOMPARE(window.Text1->text(), QString());
        QCOMPARE(QApplication::focusWidget(), window.Text1);
    }
    QVERIFY(Messages::recorded().isEmpty());

    // Every save is a row, untrimmed, repeated and empty names included.
    QStringList stored = storedNames(list);
    QStringList expected = typed;
    // Both sides are sorted because the order of ids need not be the order of entry. Sorting keeps
    // repeats, so the name typed twice must still be found twice.
    stored.sort();
    expected.sort();
    QCOMPARE(stored, expected);
    // The grid shows them in the order they were added.
    QCOMPARE(gridColumnTexts(window.DataGrid1, nameColumnOf(window)), typed);
    // Each row has an id of its own.
    QCOMPARE(Db::scalar(QStringLiteral("select count(distinct id) from ") + list.table).toInt(),
             typed.size());

    // A window opened again lists the same rows.
    ReferenceListForm again(list);
    QCOMPARE(again.DataGrid1->model()->rowCount(), typed.size());
}

void tst_reference::deletingAsksNothing_data()
{
    addColumns();
}

void tst_reference::deletingAsksNothing()
{
    QFETCH(QString, windowName);
    const ReferenceList& list = *ReferenceList::byWindow(windowName);
    ReferenceListForm window(list);
    QAbstractItemModelTester tester(window.DataGrid1->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    window.show();
    for (const char* name : {"一年级", "二年级", "三年级"}) {
        window.Text1->setText(QString::fromUtf8(name));
        QTest::mouseClick(window.Command1, Qt::LeftButton);
    }
    const int column = nameColumnOf(window);
    // Rows count from 0, so this selects "二年级", the middle one. Taking a middle row shows that the
    // selected row goes, not simply the first or the last.
    clickGridCell(window.DataGrid1, 1, column);
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    QVERIFY(Messages::recorded().isEmpty());
    QCOMPARE(gridColumnTexts(window.DataGrid1, column),
             (QStringList{QStringLiteral("一年级"), QStringLiteral("三年级")}));
    QCOMPARE(storedNames(list).size(), 2);
    QVERIFY(!storedNames(list).contains(QStringLiteral("二年级")));

    // Deleting on, row by row, empties the list.
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    // No row is clicked between these deletions: after one, another row has to become current by
    // itself. Three names less three deletions leaves none, so the fourth click below meets an
    // empty list.
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    QCOMPARE(window.DataGrid1->model()->rowCount(), 0);
    QVERIFY(storedNames(list).isEmpty());
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    QVERIFY(Messages::recorded().isEmpty());
}

void tst_reference::deletingAnEmptyListDoesNothing_data()
{
    addColumns();
}

void tst_reference::deletingAnEmptyListDoesNothing()
{
    QFETCH(QString, windowName);
    const ReferenceList& list = *ReferenceList::byWindow(windowName);
    ReferenceListForm window(list);
    window.show();
    QCOMPARE(window.DataGrid1->model()->rowCount(), 0);
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    QVERIFY(Messages::recorded().isEmpty());
    // The click must not close the window either.
    QVERIFY(window.isVisible());
    QVERIFY(storedNames(list).isEmpty());
}

void tst_reference::deletedNameStaysWhereItWasUsed()
{
    ReferenceListForm window(*ReferenceList::byWindow(QStringLiteral("inputbanji")));
    window.show();
    window.Text1->setText(QStringLiteral("初二(1)班"));
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    const QString student = NewId();
    // The student row holds the class name as text, not the id of the class, so removing the class
    // has no link to break.
    Db::exec(QStringLiteral("insert into student (id, name, banji) values (?, ?, ?)"),
             {student, QStringLiteral("王小明"), QStringLiteral("初二(1)班")});
    clickGridCell(window.DataGrid1, 0);
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    // Shows first that the class is really gone; otherwise the unchanged student below would prove
    // nothing.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from banji")).toInt(), 0);
    QCOMPARE(
        Db::scalar(QStringLiteral("select banji from student where id = ?"), {student}).toString(),
        QStringLiteral("初二(1)班"));
}

void tst_reference::mainWindowOpensEachListOnce_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("windowName");
    QTest::newRow("年级设置") << "bumenfenxi"
                              << "inputnianji";
    QTest::newRow("班级设置") << "bancishezhi"
                              << "inputbanji";
    QTest::newRow("专业设置") << "shezhizhuanye"
                              << "inputzhuanyeForm";
    QTest::newRow("课程设置") << "shujuguanli"
                              << "inputkebie";
}

void tst_reference::mainWindowOpensEachListOnce()
{
    QFETCH(QString, entry);
    QFETCH(QString, windowName);
    mainform window;
    // Has to stand ready before load() is called, and stays in scope until the test ends.
    LoginAnswer answer(QStringLiteral("aaa"), QStringLiteral("kvxrel"));
    QVERIFY(window.load());
    QAction* action = window.entry(entry);
    // QAction::trigger() does nothing on a disabled action, so a disabled entry is reported here
    // instead of as a missing window later.
    QVERIFY(action->isEnabled());
    action->trigger();
    action->trigger();
    QList<ReferenceListForm*> open;
    // findChildren() returns the forms of the other lists as well, so the object name picks out
    // the one asked for. Two triggers must still leave exactly one.
    for (ReferenceListForm* form : window.findChildren<ReferenceListForm*>())
        if (form->objectName() == windowName)
            open << form;
    QCOMPARE(open.size(), 1);
    QVERIFY(open.first()->isVisible());
    QCOMPARE(open.first()->list().windowName, windowName);

    // Button 5 stands for the subject list.
    if (windowName == QLatin1String("inputkebie")) {
        QTest::mouseClick(window.Command1.at(5), Qt::LeftButton);
        // The same pointer means that the button brought up the window already open and did not
        // make a second one.
        QCOMPARE(AdminWindows::find(windowName), open.first());
    }
}

QTEST_MAIN(tst_reference)
#include "tst_reference.moc"
