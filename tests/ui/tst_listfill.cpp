/*
 * Checks how a combo box is filled from a recordset and how an Enter key code is turned into a
 * move of focus. Each list test opens its own database, runs a query and hands the open recordset
 * to the fill. The focus test shows a real window with two fields and passes key codes straight to
 * EnterAsTab, one data row at a time.
 */
#include "TestDatabase.h"

#include "common/ui/ListFill.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

class tst_listfill : public QObject
{
    Q_OBJECT

private slots:
    void appendsEveryRowAndSelectsFirstEntry();
    void emptySetLeavesListAlone();
    void enterMovesFocusLikeTab_data();
    void enterMovesFocusLikeTab();
};

void tst_listfill::appendsEveryRowAndSelectsFirstEntry()
{
    TestDatabase db;
    Db::exec(QStringLiteral("insert into nianji (id, nianjimingcheng) values ('1','初一'), "
                            "('2','初二'), ('3','初三')"));
    QComboBox list;
    list.addItem(QStringLiteral("已有"));
    // Qt selects the first item added to an empty combo box, so without this reset the index check
    // below would pass even if the fill selected nothing.
    list.setCurrentIndex(-1);
    RecordsetPtr rs = OpenRecordset(QStringLiteral("select * from nianji order by id"));
    FillListFromRecordset(&list, *rs, QStringLiteral("NianJiMingCheng"));
    // One entry was there before and three rows follow: the fill appends and does not clear.
    QCOMPARE(list.count(), 4);
    QCOMPARE(list.itemText(0), QStringLiteral("已有"));
    QCOMPARE(list.itemText(3), QStringLiteral("初三"));
    QCOMPARE(list.currentIndex(), 0);
    QVERIFY(rs->isEOF());
}

void tst_listfill::emptySetLeavesListAlone()
{
    TestDatabase db;
    QComboBox list;
    list.addItem(QStringLiteral("甲"));
    list.addItem(QStringLiteral("乙"));
    list.setCurrentIndex(1);
    RecordsetPtr rs = OpenRecordset(QStringLiteral("select * from banji"));
    // No row was inserted into banji, so the index must stay 1; a set with rows would move it to
    // 0.
    FillListFromRecordset(&list, *rs, QStringLiteral("banjimingcheng"));
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.currentIndex(), 1);
}

void tst_listfill::enterMovesFocusLikeTab_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("moves");
    // Neither Qt constant equals 13, so three different codes must each move the focus.
    QTest::newRow("13") << 13 << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << true;
    QTest::newRow("9") << 9 << false;
    QTest::newRow("65") << 65 << false;
}

void tst_listfill::enterMovesFocusLikeTab()
{
    QFETCH(int, key);
    QFETCH(bool, moves);
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    QVERIFY(first->hasFocus());
    EnterAsTab(key);
    QCOMPARE(second->hasFocus(), moves);
}

QTEST_MAIN(tst_listfill)
#include "tst_listfill.moc"
