// The real examadmin program on a private X display, driven by the keyboard
// as a clerk works: a student entered with his dates typed as they are
// shown, then a comment and a reward added with Tab between every field.
// The stored rows hold exactly what was typed.
#include "ProgramsOnDisplay.h"
#include "StudentTestSupport.h"

#include "common/db/Database.h"

#include <QSqlQuery>

using namespace StudentTest;

class tst_keyboard_e2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clerkEntersDatesCommentAndReward();

private:
    QString waitFor(const QString& name);
    void tab(const QString& window, int times);

    ProgramsOnDisplay m_programs;
    QProcess* m_admin = nullptr;
};

void tst_keyboard_e2e::initTestCase()
{
    const QString problem = m_programs.setUp({QStringLiteral(EXAMADMIN_BIN)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(Db::openShared(m_programs.database()).isEmpty());
    addListRow(QStringLiteral("nianji"), QStringLiteral("nianjimingcheng"), QStringLiteral("初一"));
    addListRow(QStringLiteral("banji"), QStringLiteral("banjimingcheng"), QStringLiteral("1班"));
    Db::closeShared();
}

QString tst_keyboard_e2e::waitFor(const QString& name)
{
    const QString w = m_programs.x().waitForWindow(name, 30000);
    if (w.isEmpty())
        qWarning("no window %s: %s", qPrintable(name), qPrintable(m_programs.diagnosis(m_admin)));
    return w;
}

void tst_keyboard_e2e::tab(const QString& window, int times)
{
    for (int i = 0; i < times; ++i)
        m_programs.x().key(window, QStringLiteral("Tab"));
}

void tst_keyboard_e2e::clerkEntersDatesCommentAndReward()
{
    XvfbSession& x = m_programs.x();
    m_admin = m_programs.start(QStringLiteral("examadmin"));
    const QString main = m_programs.signInToAdmin();
    QVERIFY2(!main.isEmpty(), qPrintable(m_programs.diagnosis(m_admin)));

    // "学生资料录入": number, name, then the birthday typed with slashes and
    // the day of entry run together; one Tab leaves each date. The
    // graduation date stays empty. Alt+S saves, Esc closes.
    m_programs.click(main, 97, 234);
    QString editor = waitFor(QStringLiteral("^输入学生资料$"));
    QVERIFY(!editor.isEmpty());
    x.type(editor, QStringLiteral("K2026001"));
    tab(editor, 1);
    x.type(editor, QStringLiteral("Han Mei"));
    tab(editor, 2); // 性别, then 生日
    x.type(editor, QStringLiteral("2012/5/6"));
    tab(editor, 1); // 民族
    x.key(editor, QStringLiteral("ctrl+a"));
    x.type(editor, QStringLiteral("Han"));
    tab(editor, 16); // on to 入学时间
    x.key(editor, QStringLiteral("ctrl+a"));
    x.type(editor, QStringLiteral("20260901"));
    tab(editor, 1); // 入学专业
    x.type(editor, QStringLiteral("Maths"));
    x.key(editor, QStringLiteral("alt+s"));
    QThread::msleep(500);
    x.key(editor, QStringLiteral("Escape"));
    QThread::msleep(500);

    // "学生资料管理": the fresh window's criteria find him; a double-click
    // opens him for editing.
    m_programs.click(main, 97, 288);
    const QString query = waitFor(QStringLiteral("^查询学生$"));
    QVERIFY(!query.isEmpty());
    x.key(query, QStringLiteral("alt+q"));
    x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
               query, QStringLiteral("67"), QStringLiteral("183"), QStringLiteral("click"),
               QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
    editor = waitFor(QStringLiteral("^输入学生资料$"));
    QVERIFY(!editor.isEmpty());

    // "录入评语": Tab past number and name to the comment; Alt+S stores it.
    m_programs.click(editor, 669, 340);
    const QString comment = waitFor(QStringLiteral("^输入评语$"));
    QVERIFY(!comment.isEmpty());
    tab(comment, 2);
    x.type(comment, QStringLiteral("Works hard"));
    x.key(comment, QStringLiteral("alt+s"));
    QThread::msleep(500);

    // "录入奖罚": every field reached with Tab; the level taken from its
    // list with the arrow key, the date typed with dots; Tab leaves the
    // description; Alt+S stores, Esc closes.
    m_programs.click(editor, 754, 340);
    const QString reward = waitFor(QStringLiteral("^录入奖罚信息$"));
    QVERIFY(!reward.isEmpty());
    tab(reward, 2);
    x.type(reward, QStringLiteral("Maths contest"));
    tab(reward, 1);
    x.type(reward, QStringLiteral("County office"));
    tab(reward, 1);
    x.key(reward, QStringLiteral("Down"));
    tab(reward, 1);
    x.key(reward, QStringLiteral("ctrl+a"));
    x.type(reward, QStringLiteral("2025.12.1"));
    tab(reward, 1);
    x.type(reward, QStringLiteral("Second prize"));
    tab(reward, 1);
    x.key(reward, QStringLiteral("alt+s"));
    QThread::msleep(500);
    x.key(reward, QStringLiteral("Escape"));
    QThread::msleep(500);
    QVERIFY2(x.waitForWindow(QStringLiteral("^录入奖罚信息$"), 1000).isEmpty(),
             qPrintable(x.windowNames()));

    QVERIFY(Db::openShared(m_programs.database()).isEmpty());
    const QString id = QStringLiteral("K2026001");
    QCOMPARE(studentValue(id, QStringLiteral("name")).toString(), QStringLiteral("Han Mei"));
    QCOMPARE(studentValue(id, QStringLiteral("minzu")).toString(), QStringLiteral("Han"));
    QCOMPARE(studentValue(id, QStringLiteral("shengri")).toString(),
             QStringLiteral("2012-05-06 00:00:00"));
    QCOMPARE(studentValue(id, QStringLiteral("ruxueshijian")).toString(),
             QStringLiteral("2026-09-01 00:00:00"));
    QCOMPARE(studentValue(id, QStringLiteral("ruxuezhuanye")).toString(), QStringLiteral("Maths"));
    QVERIFY(studentValue(id, QStringLiteral("biyeshijian")).isNull());
    QCOMPARE(Db::scalar(QStringLiteral("select pingyu from pingyu where studentid = ?"), {id})
                 .toString(),
             QStringLiteral("Works hard"));
    QSqlQuery q(Db::SharedConnection());
    QVERIFY(q.exec(QStringLiteral("select jiangfamingcheng, zhixingdanwei, jibie, shijian, beizhu "
                                  "from jiangfa where studentid = 'K2026001'")));
    QVERIFY(q.next());
    QStringList stored;
    for (int c = 0; c < 5; ++c)
        stored << q.value(c).toString();
    QCOMPARE(stored, (QStringList{QStringLiteral("Maths contest"), QStringLiteral("County office"),
                                  QStringLiteral("县级"), QStringLiteral("2025-12-01 00:00:00"),
                                  QStringLiteral("Second prize")}));
    QVERIFY(!q.next());
    Db::closeShared();
    m_programs.stopAll();
}

QTEST_MAIN(tst_keyboard_e2e)
#include "tst_keyboard_e2e.moc"
