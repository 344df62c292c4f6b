// The real examadmin on a private X display, driven with real keys and
// mouse clicks: an administrator backs the database up, a paper is deleted,
// he restores the backup, and the paper is back.
#include "BackupFixture.h"
#include "ProgramsOnDisplay.h"

#include "examadmin/backup/BackupFolder.h"

using namespace BackupTest;

class tst_backup_e2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void backUpDeleteRestore();

private:
    QString waitFor(const QString& name);
    // Chooses the n-th entry of the menu 系统管理.
    void systemEntry(const QString& main, int n);
    // The backups of a kind in the folder.
    QStringList backups(BackupFolder::Kind kind) const;

    ProgramsOnDisplay m_programs;
    QProcess* m_admin = nullptr;
};

void tst_backup_e2e::initTestCase()
{
    const QString problem = m_programs.setUp({QStringLiteral(EXAMADMIN_BIN)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(Db::openShared(m_programs.database()).isEmpty());
    addPaper(QStringLiteral("100000000000000001"), QStringLiteral("期中数学"));
    addPaper(QStringLiteral("100000000000000002"), QStringLiteral("期末语文"));
    Db::closeShared();
}

QString tst_backup_e2e::waitFor(const QString& name)
{
    const QString w = m_programs.x().waitForWindow(name, 30000);
    if (w.isEmpty())
        qWarning("no window %s: %s", qPrintable(name), qPrintable(m_programs.diagnosis(m_admin)));
    return w;
}

void tst_backup_e2e::systemEntry(const QString& main, int n)
{
    // The first account sees every menu; 系统管理 is the fourth.
    m_programs.click(main, 220, 10);
    for (int i = 0; i < n; ++i)
        m_programs.x().key(main, QStringLiteral("Down"));
    m_programs.x().key(main, QStringLiteral("Return"));
}

QStringList tst_backup_e2e::backups(BackupFolder::Kind kind) const
{
    QStringList paths;
    for (const BackupFolder::Entry& entry :
         BackupFolder::list(m_programs.path(QStringLiteral("backup"))))
        if (entry.kind == kind)
            paths << entry.path;
    return paths;
}

void tst_backup_e2e::backUpDeleteRestore()
{
    m_admin = m_programs.start(QStringLiteral("examadmin"));
    const QString main = m_programs.signInToAdmin();
    QVERIFY2(!main.isEmpty(), qPrintable(m_programs.diagnosis(m_admin)));
    XvfbSession& x = m_programs.x();
    // The first start of the day made the automatic backup.
    QCOMPARE(backups(BackupFolder::Kind::Automatic).size(), 1);

    // 系统管理 → 备份数据库, Alt+B.
    systemEntry(main, 3);
    const QString backup = waitFor(QStringLiteral("^备份数据库$"));
    QVERIFY(!backup.isEmpty());
    x.key(backup, QStringLiteral("alt+b"));
    QTRY_COMPARE_WITH_TIMEOUT(backups(BackupFolder::Kind::Manual).size(), 1, 20000);
    x.key(backup, QStringLiteral("Escape"));

    // A paper deleted after the backup (by another teacher's program).
    QVERIFY(Db::openShared(m_programs.database()).isEmpty());
    Db::exec(QStringLiteral("DELETE FROM shitimulu WHERE id = ?"),
             {QStringLiteral("100000000000000001")});
    QCOMPARE(count(QStringLiteral("shitimulu")), 1);

    // 系统管理 → 恢复数据库: the newest backup is chosen; Alt+R, then 是.
    systemEntry(main, 4);
    const QString restore = waitFor(QStringLiteral("^恢复数据库$"));
    QVERIFY(!restore.isEmpty());
    x.key(restore, QStringLiteral("alt+r"));
    const QString question = waitFor(QStringLiteral("^Zelbrin考试及学生档案管理系统$"));
    QVERIFY(!question.isEmpty());
    x.key(question, QStringLiteral("alt+y"));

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
