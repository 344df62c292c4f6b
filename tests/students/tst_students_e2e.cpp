// The real examadmin program on a private X display, driven with real key
// and mouse events: a teacher enters a student with a photo, finds him in
// the student query, opens him, adds a comment and prints his sheet to PDF.
#include "StudentTestSupport.h"
#include "XvfbSession.h"
#include "shell/ShellTestSupport.h"

#include "common/db/Database.h"
#include "examadmin/shell/Rights.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using namespace StudentTest;

class tst_students_e2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void enterFindCommentPrint();

private:
    // Clicks at a point of a window, measured from its top-left corner.
    void click(const QString& window, int x, int y, int repeat = 1);
    QString waitFor(const QString& name);

    XvfbSession m_x;
    QTemporaryDir m_dir;
    QProcess m_admin;
};

void tst_students_e2e::initTestCase()
{
    if (!XvfbSession::available())
        QFAIL("Xvfb and xdotool are needed and missing (scripts/install-deps installs them)");
    REQUIRE_TOOL("pdftotext");
    QVERIFY(m_x.start());
    QVERIFY(
        QFile::copy(QStringLiteral(EXAMADMIN_BIN), m_dir.path() + QStringLiteral("/examadmin")));
    QVERIFY(Db::openShared(m_dir.path() + QStringLiteral("/exam.mdb")).isEmpty());
    ShellTest::addTeacher(QStringLiteral("e2e"), QStringLiteral("secret12"),
                          QStringLiteral("测试老师"), Rights::students());
    addListRow(QStringLiteral("nianji"), QStringLiteral("nianjimingcheng"), QStringLiteral("初一"));
    addListRow(QStringLiteral("banji"), QStringLiteral("banjimingcheng"), QStringLiteral("1班"));
    Db::closeShared();
}

void tst_students_e2e::cleanupTestCase()
{
    if (m_admin.state() != QProcess::NotRunning) {
        m_admin.kill();
        m_admin.waitForFinished(5000);
    }
}

void tst_students_e2e::click(const QString& window, int x, int y, int repeat)
{
    m_x.focus(window);
    m_x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                 QString::number(x), QString::number(y)});
    m_x.xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat),
                 QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    QThread::msleep(300);
}

QString tst_students_e2e::waitFor(const QString& name)
{
    const QString w = m_x.waitForWindow(name, 30000);
    if (w.isEmpty())
        qWarning("no window %s; windows: %s; program: %s", qPrintable(name),
                 qPrintable(m_x.windowNames()), qPrintable(QString::fromUtf8(m_admin.readAll())));
    return w;
}

void tst_students_e2e::enterFindCommentPrint()
{
    const QByteArray photo = pictureBytes("JPG", Qt::darkGreen, 90);
    const QString photoPath = writeFile(m_dir.path() + QStringLiteral("/photo.jpg"), photo);
    const QString pdfPath = m_dir.path() + QStringLiteral("/sheet.pdf");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TMPDIR"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    m_admin.setProcessEnvironment(env);
    m_admin.setProcessChannelMode(QProcess::MergedChannels);
    m_admin.start(m_dir.path() + QStringLiteral("/examadmin"), {});

    // Login: name, password, Enter moves on to "确定", Enter presses it.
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

    // "学生资料录入": a new student number typed over the proposed one, a
    // name, the photo through the file dialog, then Alt+S saves.
    click(main, 97, 234);
    QString editor = waitFor(QStringLiteral("^输入学生资料$"));
    QVERIFY(!editor.isEmpty());
    m_x.type(editor, QStringLiteral("E2E2026001"));
    m_x.key(editor, QStringLiteral("Tab"));
    m_x.type(editor, QStringLiteral("Li Lei"));
    click(editor, 1014, 218); // "照片图片文件..."
    const QString open = waitFor(QStringLiteral("^照片图片文件$"));
    QVERIFY(!open.isEmpty());
    m_x.type(open, photoPath);
    m_x.key(open, QStringLiteral("Return"));
    QThread::msleep(500);
    m_x.key(editor, QStringLiteral("alt+s"));
    QThread::msleep(500);
    m_x.key(editor, QStringLiteral("Escape"));

    // "学生资料管理": the fresh window's criteria find him (first grade and
    // class, this year, first status); a double-click opens him.
    click(main, 97, 288);
    const QString query = waitFor(QStringLiteral("^查询学生$"));
    QVERIFY(!query.isEmpty());
    m_x.key(query, QStringLiteral("alt+q"));
    click(query, 67, 192, 2);
    editor = waitFor(QStringLiteral("^输入学生资料$"));
    QVERIFY(!editor.isEmpty());

    // "录入评语": Tab past number and name to the comment, Alt+S stores it.
    click(editor, 669, 343);
    const QString comment = waitFor(QStringLiteral("^输入评语$"));
    QVERIFY(!comment.isEmpty());
    m_x.key(comment, QStringLiteral("Tab"));
    m_x.key(comment, QStringLiteral("Tab"));
    m_x.type(comment, QStringLiteral("Works hard"));
    m_x.key(comment, QStringLiteral("alt+s"));
    QThread::msleep(500);

    // "打印": the sheet's preview, exported as PDF.
    click(editor, 962, 343);
    const QString preview = waitFor(QStringLiteral("^打印预览$"));
    QVERIFY(!preview.isEmpty());
    m_x.key(preview, QStringLiteral("ctrl+e")); // "导出PDF"
    const QString save = waitFor(QStringLiteral("^导出PDF$"));
    QVERIFY(!save.isEmpty());
    m_x.type(save, pdfPath);
    m_x.key(save, QStringLiteral("Return"));
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(pdfPath) && waited.elapsed() < 20000)
        QThread::msleep(200);
    QThread::msleep(500);

    QVERIFY(Db::openShared(m_dir.path() + QStringLiteral("/exam.mdb")).isEmpty());
    QCOMPARE(studentValue(QStringLiteral("E2E2026001"), QStringLiteral("name")).toString(),
             QStringLiteral("Li Lei"));
    QCOMPARE(studentValue(QStringLiteral("E2E2026001"), QStringLiteral("picture")).toByteArray(),
             photo);
    QCOMPARE(Db::scalar(QStringLiteral("select pingyu from pingyu where studentid = ?"),
                        {QStringLiteral("E2E2026001")})
                 .toString(),
             QStringLiteral("Works hard"));
    Db::closeShared();
    const QString text = pdfText(pdfPath);
    QVERIFY2(text.contains(QStringLiteral("学号:E2E2026001")) &&
                 text.contains(QStringLiteral("学生情况明细表")) &&
                 text.contains(QStringLiteral("LiLei")),
             qPrintable(text));
}

QTEST_MAIN(tst_students_e2e)
#include "tst_students_e2e.moc"
