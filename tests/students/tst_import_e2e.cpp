// The real examadmin on a private X display, driven with real keys and
// mouse clicks: the office's roster, an Excel workbook written by
// libxlsxwriter, is chosen in "导入学生", previewed and imported; the
// students are stored with their leading zeros and dates.
#include "StudentTestSupport.h"
#include "XvfbSession.h"
#include "shell/ShellTestSupport.h"

#include "common/db/Database.h"
#include "examadmin/shell/Rights.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xlsxwriter.h>

using namespace StudentTest;

class tst_import_e2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void importWorkbook();

private:
    QString waitFor(const QString& name);

    XvfbSession m_x;
    QTemporaryDir m_dir;
    QProcess m_admin;
};

void tst_import_e2e::initTestCase()
{
    if (!XvfbSession::available())
        QFAIL("Xvfb and xdotool are needed and missing (scripts/install-deps installs them)");
    QVERIFY(m_x.start());
    QVERIFY(
        QFile::copy(QStringLiteral(EXAMADMIN_BIN), m_dir.path() + QStringLiteral("/examadmin")));
    QVERIFY(Db::openShared(m_dir.path() + QStringLiteral("/exam.mdb")).isEmpty());
    ShellTest::addTeacher(QStringLiteral("e2e"), QStringLiteral("secret12"),
                          QStringLiteral("教务老师"), Rights::students());
    Db::closeShared();
}

void tst_import_e2e::cleanupTestCase()
{
    if (m_admin.state() != QProcess::NotRunning) {
        m_admin.kill();
        m_admin.waitForFinished(5000);
    }
}

QString tst_import_e2e::waitFor(const QString& name)
{
    const QString w = m_x.waitForWindow(name, 30000);
    if (w.isEmpty())
        qWarning("no window %s; windows: %s; program: %s", qPrintable(name),
                 qPrintable(m_x.windowNames()), qPrintable(QString::fromUtf8(m_admin.readAll())));
    return w;
}

void tst_import_e2e::importWorkbook()
{
    const QString roster = m_dir.path() + QStringLiteral("/roster.xlsx");
    lxw_workbook* book = workbook_new(QFile::encodeName(roster).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "名单");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    worksheet_write_string(sheet, 0, 0, "学号", nullptr);
    worksheet_write_string(sheet, 0, 1, "姓名", nullptr);
    worksheet_write_string(sheet, 0, 2, "入学时间", nullptr);
    const char* ids[] = {"0099001", "0099002"};
    const char* names[] = {"赵一", "钱二"};
    lxw_datetime entry = {2025, 9, 1, 0, 0, 0};
    for (int r = 0; r < 2; ++r) {
        worksheet_write_string(sheet, lxw_row_t(r + 1), 0, ids[r], nullptr);
        worksheet_write_string(sheet, lxw_row_t(r + 1), 1, names[r], nullptr);
        worksheet_write_datetime(sheet, lxw_row_t(r + 1), 2, &entry, date);
    }
    QCOMPARE(int(workbook_close(book)), int(LXW_NO_ERROR));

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

    // 学生管理 (the only menu of this account) → 导入学生.
    m_x.focus(main);
    m_x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), main,
                 QStringLiteral("35"), QStringLiteral("10")});
    m_x.xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QThread::msleep(400);
    for (int i = 0; i < 3; ++i)
        m_x.key(main, QStringLiteral("Down"));
    m_x.key(main, QStringLiteral("Return"));
    const QString window = waitFor(QStringLiteral("^导入学生$"));
    QVERIFY(!window.isEmpty());

    // "选择文件..." has the focus; Enter presses it, the file dialog takes
    // the workbook's path.
    m_x.key(window, QStringLiteral("Return"));
    QThread::msleep(1500);
    m_x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), roster});
    m_x.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QThread::msleep(1500);

    // "导入", at the window's lower right.
    m_x.focus(window);
    const QString geometry =
        m_x.xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    int width = 1000;
    int height = 680;
    for (const QString& line : geometry.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("WIDTH=")))
            width = line.mid(6).toInt();
        if (line.startsWith(QLatin1String("HEIGHT=")))
            height = line.mid(7).toInt();
    }
    m_x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                 QString::number(width - 138), QString::number(height - 21)});
    m_x.xdotool({QStringLiteral("click"), QStringLiteral("1")});

    QVERIFY(Db::openShared(m_dir.path() + QStringLiteral("/exam.mdb")).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("student")), 2, 20000);
    QCOMPARE(studentValue(QStringLiteral("0099001"), QStringLiteral("name")).toString(),
             QStringLiteral("赵一"));
    QCOMPARE(studentValue(QStringLiteral("0099002"), QStringLiteral("ruxueshijian")).toString(),
             QStringLiteral("2025-09-01 00:00:00"));
    Db::closeShared();
}

QTEST_MAIN(tst_import_e2e)
#include "tst_import_e2e.moc"
