#include "LibraryFixture.h"
#include "XvfbSession.h"

#include "common/db/Database.h"
#include "common/ui/DataGrid.h"
#include "common/util/Messages.h"
#include "examadmin/questionbank/inputsucai.h"
#include "examadmin/questionbank/sucai.h"
#include "examadmin/shell/mainform.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeView>

using namespace LibraryFixture;

// The real examadmin on a private X display, driven with real key and mouse
// events: a teacher stores two pictures of a folder as a batch, finds one and
// copies it to the clipboard.
//
// Where to click is measured on copies of the same windows made in this
// process at the same size (same fonts, same layout), so the test does not
// depend on pixel positions written into it.
class tst_library_e2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void batchFindAndCopy();

private:
    struct Geometry
    {
        QPoint pos;
        QSize size;
    };
    Geometry geometry(const QString& window);
    void click(const QString& window, QPoint at);
    static QPoint centreOf(QWidget* window, QWidget* child);
    QString newWindow(const QString& name, const QStringList& known);
    QString clipboardPicture();
    int storedItems();

    XvfbSession m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess* m_admin = nullptr;
};

namespace {
const QString Password = QStringLiteral("e2e-Pass-4711");
}

void tst_library_e2e::initTestCase()
{
    if (!XvfbSession::available())
        QFAIL("Xvfb and xdotool are needed for this test (scripts/install-deps installs them)");
    QVERIFY(m_x.start());
    Messages::startRecording();
}

void tst_library_e2e::cleanup()
{
    if (m_admin) {
        m_admin->kill();
        m_admin->waitForFinished(5000);
        delete m_admin;
        m_admin = nullptr;
    }
    Db::closeShared();
}

tst_library_e2e::Geometry tst_library_e2e::geometry(const QString& window)
{
    Geometry g;
    const QString shell =
        m_x.xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    for (const QString& line : shell.split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (key == QStringLiteral("X"))
            g.pos.setX(value);
        else if (key == QStringLiteral("Y"))
            g.pos.setY(value);
        else if (key == QStringLiteral("WIDTH"))
            g.size.setWidth(value);
        else if (key == QStringLiteral("HEIGHT"))
            g.size.setHeight(value);
    }
    return g;
}

void tst_library_e2e::click(const QString& window, QPoint at)
{
    m_x.focus(window);
    m_x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                 QString::number(at.x()), QString::number(at.y())});
    m_x.xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QThread::msleep(250);
}

QPoint tst_library_e2e::centreOf(QWidget* window, QWidget* child)
{
    return child->mapTo(window, child->rect().center());
}

QString tst_library_e2e::newWindow(const QString& name, const QStringList& known)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        const QStringList ids =
            m_x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"), name})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : ids)
            if (!known.contains(id))
                return id;
        QThread::msleep(200);
    }
    return {};
}

QString tst_library_e2e::clipboardPicture()
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(CLIPBOARD_PROBE), {});
    probe.waitForFinished(20000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

int tst_library_e2e::storedItems()
{
    return Db::scalar(QStringLiteral("select count(*) from sucai")).toInt();
}

void tst_library_e2e::batchFindAndCopy()
{
    // The program, its database and a teacher's home with a folder of pictures.
    m_dir = std::make_unique<QTemporaryDir>();
    const QString program = m_dir->filePath(QStringLiteral("examadmin"));
    QVERIFY(QFile::copy(QStringLiteral(EXAMADMIN_BIN), program));
    const QString home = m_dir->filePath(QStringLiteral("home"));
    const QString pics = QDir(home).filePath(QStringLiteral("pics"));
    QVERIFY(QDir().mkpath(pics));
    const QImage lake = picture(150, 90, Qt::blue);
    const QImage river = picture(170, 110, Qt::darkCyan);
    writeFile(QDir(pics).filePath(QStringLiteral("lake.png")), encoded(lake, "PNG"));
    writeFile(QDir(pics).filePath(QStringLiteral("river.bmp")), encoded(river, "BMP"));

    qputenv("EXAM_INITIAL_PASSWORD", Password.toUtf8());
    QVERIFY(Db::openShared(m_dir->filePath(QStringLiteral("exam.mdb"))).isEmpty());
    qunsetenv("EXAM_INITIAL_PASSWORD");
    Db::exec(QStringLiteral("delete from kebie"));
    Db::exec(QStringLiteral("insert into kebie (id, kebiemingcheng) values (?, ?)"),
             {QStringLiteral("k1"), QStringLiteral("地理")});

    m_admin = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    m_admin->setProcessEnvironment(env);
    m_admin->setProcessChannelMode(QProcess::MergedChannels);
    m_admin->start(program, {});
    QVERIFY(m_admin->waitForStarted());

    // Login: the name is filled in; Tab to the password, Enter, Enter.
    const QString login = m_x.waitForWindow(QStringLiteral("登录"));
    QVERIFY2(!login.isEmpty(), qPrintable(m_x.windowNames()));
    m_x.key(login, QStringLiteral("Tab"));
    m_x.type(login, Password);
    m_x.key(login, QStringLiteral("Return"));
    m_x.key(login, QStringLiteral("Return"));
    const QString main = m_x.waitForWindow(QStringLiteral("当前用户"));
    QVERIFY2(!main.isEmpty(),
             qPrintable(m_x.windowNames() + QString::fromLocal8Bit(m_admin->readAll())));

    // "考题管理" > "试题制作素材管理" with the mouse.
    const Geometry mainAt = geometry(main);
    mainform replicaMain;
    replicaMain.resize(mainAt.size);
    for (QMenu* menu : {replicaMain.qiantaiyingye, replicaMain.xueshengguanli,
                        replicaMain.yingyeshezhi, replicaMain.xitongguanli})
        menu->menuAction()->setVisible(true);
    replicaMain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&replicaMain));
    QMenuBar* bar = replicaMain.menuBar();
    const QRect title = bar->actionGeometry(replicaMain.qiantaiyingye->menuAction());
    click(main, bar->mapTo(&replicaMain, title.center()));
    replicaMain.qiantaiyingye->ensurePolished();
    replicaMain.qiantaiyingye->adjustSize();
    const QPoint popup = bar->mapTo(&replicaMain, QPoint(title.left(), title.bottom() + 1));
    const QRect entry = replicaMain.qiantaiyingye->actionGeometry(
        replicaMain.entry(QStringLiteral("shitibianxiesucai")));
    click(main, popup + entry.center());
    replicaMain.hide();

    const QString browser = newWindow(QStringLiteral("素材"), {});
    QVERIFY2(!browser.isEmpty(), qPrintable(m_x.windowNames()));
    sucai replicaBrowser;
    replicaBrowser.resize(geometry(browser).size);
    replicaBrowser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&replicaBrowser));

    // "添加素材", then the folder pics of the home folder in the tree, both
    // files of its list, and "批量保存" answered Yes.
    click(browser, centreOf(&replicaBrowser, replicaBrowser.tianjia));
    const QString import = newWindow(QStringLiteral("素材"), {browser});
    QVERIFY2(!import.isEmpty(), qPrintable(m_x.windowNames()));
    inputsucai replicaImport;
    replicaImport.resize(geometry(import).size);
    replicaImport.show();
    QVERIFY(QTest::qWaitForWindowExposed(&replicaImport));
    m_x.key(import, QStringLiteral("Right")); // the tree has the focus: open the home folder
    QThread::msleep(800);
    m_x.key(import, QStringLiteral("Down"));
    QThread::msleep(500);
    replicaImport.setFolder(pics);
    QCOMPARE(replicaImport.File1->count(), 2);
    QListWidget* files = replicaImport.File1;
    click(import,
          files->viewport()->mapTo(&replicaImport, files->visualItemRect(files->item(0)).center()));
    m_x.key(import, QStringLiteral("ctrl+a"));
    click(import, centreOf(&replicaImport, replicaImport.Command2));
    const QString question = newWindow(QStringLiteral("Zelbrin"), {main});
    QVERIFY2(!question.isEmpty(), qPrintable(m_x.windowNames()));
    m_x.key(question, QStringLiteral("Return"));
    QTRY_COMPARE_WITH_TIMEOUT(storedItems(), 2, 20000);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from sucai where zhufenlei = ? and "
                                       "miaoshu in (?, ?)"),
                        {QStringLiteral("地理"), QStringLiteral("lake"), QStringLiteral("river")})
                 .toInt(),
             2);

    // "退出" closes the import window, which stands over the browser.
    click(import, centreOf(&replicaImport, replicaImport.Command3));
    QTRY_VERIFY_WITH_TIMEOUT(m_x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                          QStringLiteral("--name"), QStringLiteral("素材")})
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                     .size() == 1,
                             10000);

    // Back in the browser: tick "主分类" (地理 is offered first), "查询",
    // the second row (river), "复制图片".
    click(browser, centreOf(&replicaBrowser, replicaBrowser.Check1));
    click(browser, centreOf(&replicaBrowser, replicaBrowser.chaxun));
    replicaBrowser.Check1->setChecked(true);
    replicaBrowser.chaxun_Click();
    DataGrid* grid = replicaBrowser.DataGrid1;
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("river"));
    click(browser, grid->viewport()->mapTo(&replicaBrowser,
                                           grid->visualRect(grid->model()->index(1, 0)).center()));
    click(browser, centreOf(&replicaBrowser, replicaBrowser.fuzhi));
    const QString copied = newWindow(QStringLiteral("Zelbrin"), {main, question});
    QVERIFY2(!copied.isEmpty(), qPrintable(m_x.windowNames()));
    QCOMPARE(clipboardPicture(), QStringLiteral("170x110"));
    m_x.key(copied, QStringLiteral("Return"));
    QVERIFY(m_admin->state() == QProcess::Running);
}

QTEST_MAIN(tst_library_e2e)
#include "tst_library_e2e.moc"
