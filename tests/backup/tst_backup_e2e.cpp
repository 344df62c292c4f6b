// The real examadmin on a private X display, driven with real keys and
// mouse clicks: an administrator backs the database up, a paper is deleted,
// he restores the backup, and the paper is back.
#include "BackupFixture.h"
#include "XvfbSession.h"
#include "shell/ShellTestSupport.h"

#include "examadmin/backup/BackupFolder.h"
#include "examadmin/shell/Rights.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using namespace BackupTest;

class tst_backup_e2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void backUpDeleteRestore();

private:
    void click(const QString& window, int x, int y);
    QString waitFor(const QString& name);
    // Chooses the n-th entry of the menu 系统管理.
    void systemEntry(const QString& main, int n);
    // The backups of a kind in the folder.
    QStringList backups(BackupFolder::Kind kind) const;

    XvfbSession m_x;
    QTemporaryDir m_dir;
    QProcess m_admin;
};

void tst_backup_e2e::initTestCase()
{
    if (!XvfbSession::available())
        QFAIL("Xvfb and xdotool are needed and missing (scripts/install-deps installs them)");
    QVERIFY(m_x.start());
    QVERIFY(
        QFile::copy(QStringLiteral(EXAMADMIN_BIN), m_dir.path() + QStringLiteral("/examadmin")));
    QVERIFY(Db::openShared(m_dir.path() + QStringLiteral("/exam.mdb")).isEmpty());
    ShellTest::addTeacher(QStringLiteral("e2e"), QStringLiteral("secret12"),
                          QStringLiteral("测试管理员"),
                          QString(QStringLiteral("/") + Rights::questionBank() +
                                  QStringLiteral("/") + Rights::system()));
    addPaper(QStringLiteral("100000000000000001"), QStringLiteral("期中数学"));
    addPaper(QStringLiteral("100000000000000002"), QStringLiteral("期末语文"));
    Db::closeShared();
}

void tst_backup_e2e::cleanupTestCase()
{
    if (m_admin.state() != QProcess::NotRunning) {
        m_admin.kill();
        m_admin.waitForFinished(5000);
    }
}

void tst_backup_e2e::click(const QString& window, int x, int y)
{
    m_x.focus(window);
    m_x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                 QString::number(x), QString::number(y)});
    m_x.xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QThread::msleep(400);
}

QString tst_backup_e2e::waitFor(const QString& name)
{
    const QString w = m_x.waitForWindow(name, 30000);
    if (w.isEmpty())
        qWarning("no window %s; windows: %s; program: %s", qPrintable(name),
                 qPrintable(m_x.windowNames()), qPrintable(QString::fromUtf8(m_admin.readAll())));
    return w;
}

void tst_backup_e2e::systemEntry(const QString& main, int n)
{
    // The menu bar shows 考题管理 and 系统管理 for this account.
    click(main, 97, 10);
    for (int i = 0; i < n; ++i)
        m_x.key(main, QStringLiteral("Down"));
    m_x.key(main, QStringLiteral("Return"));
}

QStringList tst_backup_e2e::backups(BackupFolder::Kind kind) const
{
    QStringList paths;
    for (const BackupFolder::Entry& entry :
         BackupFolder::list(m_dir.path() + QStringLiteral("/backup")))
        if (entry.kind == kind)
            paths << entry.path;
    return paths;
}

void tst_backup_e2e::backUpDeleteRestore()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TMPDIR"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    m_admin.setProcessEnvironment(env);
    m_admin.setProcessChannelMode(QProcess::MergedChannels);
    m_admin.start(m_dir.path() + QStringLiteral("/examadmin"), {});

    const QString login = waitFor(QStringLiteral("^登录$"));
    QVERIFY(!login.isEmpty());
    m_x.key(login, QStringLiteral("ctrl+a"));
    m_x.type(login, QStringLiteral("e2e"));
    m_x.key(login, QStringLiteral("Tab"));
    m_x.type(login, QStringLiteral("secret12"));
    m_x.key(login, QStringLiteral("Return"));
    m_x.key(login, QStringLiteral("Return"));
    const QString main = waitFor(QStringLiteral("当前用户"));
    QVERIFY(!main.isEmpty());
    // The first start of the day made the automatic backup.
    QCOMPARE(backups(BackupFolder::Kind::Automatic).size(), 1);

    // 系统管理 → 备份数据库, Alt+B.
    systemEntry(main, 3);
    const QString backup = waitFor(QStringLiteral("^备份数据库$"));
    QVERIFY(!backup.isEmpty());
    m_x.key(backup, QStringLiteral("alt+b"));
    QTRY_COMPARE_WITH_TIMEOUT(backups(BackupFolder::Kind::Manual).size(), 1, 20000);
    m_x.key(backup, QStringLiteral("Escape"));

    // A paper deleted after the backup (by another teacher's program).
    QVERIFY(Db::openShared(m_dir.path() + QStringLiteral("/exam.mdb")).isEmpty());
    Db::exec(QStringLiteral("DELETE FROM shitimulu WHERE id = ?"),
             {QStringLiteral("100000000000000001")});
    QCOMPARE(count(QStringLiteral("shitimulu")), 1);

    // 系统管理 → 恢复数据库: the newest backup is chosen; Alt+R, then 是.
    systemEntry(main, 4);
    const QString restore = waitFor(QStringLiteral("^恢复数据库$"));
    QVERIFY(!restore.isEmpty());
    m_x.key(restore, QStringLiteral("alt+r"));
    const QString question = waitFor(QStringLiteral("^Zelbrin考试及学生档案管理系统$"));
    QVERIFY(!question.isEmpty());
    m_x.key(question, QStringLiteral("alt+y"));

    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("shitimulu")), 2, 20000);
    QCOMPARE(Db::scalar(QStringLiteral("SELECT shitimiaoshu FROM shitimulu WHERE id = ?"),
                        {QStringLiteral("100000000000000001")})
                 .toString(),
             QStringLiteral("期中数学"));
    QCOMPARE(backups(BackupFolder::Kind::BeforeRestore).size(), 1);
    QCOMPARE(Db::scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    Db::closeShared();
}

QTEST_MAIN(tst_backup_e2e)
#include "tst_backup_e2e.moc"
