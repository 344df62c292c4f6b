#include "LibraryFixture.h"
#include "ProgramsOnDisplay.h"

#include "common/db/Database.h"
#include "common/ui/DataGrid.h"
#include "common/util/Messages.h"
#include "examadmin/grading/ShijuanDocument.h"
#include "examadmin/grading/printshijuan.h"
#include "examadmin/questionbank/chaxunshitimulu.h"
#include "examadmin/questionbank/inputsucai.h"
#include "examadmin/questionbank/sucai.h"
#include "examadmin/shell/mainform.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeView>

using namespace LibraryFixture;

// The real examadmin on a private X display, driven with real key and mouse
// events: a teacher stores two pictures of a folder as a batch, finds one and
// copies it to the clipboard; a teacher finds a paper and prints it to a
// word-processor document, which LibreOffice then reads back.
//
// Where to click is measured on copies of the same windows made in this
// process at the same size (same fonts, same layout), so the test does not
// depend on pixel positions written into it.
class tst_library_e2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void batchFindAndCopy();
    void paperFoundAndPrinted();

private:
    struct Geometry
    {
        QPoint pos;
        QSize size;
    };
    Geometry geometry(const QString& window);
    void click(const QString& window, QPoint at);
    static QPoint centreOf(QWidget* window, QWidget* child);
    // Shows the copy at the size of the program's window; false when it
    // does not come up.
    bool showReplica(QWidget* replica, const QString& window);
    QString newWindow(const QString& name, const QStringList& known);
    QString clipboardPicture();
    int storedItems();
    // examadmin started in the teacher's home and signed in; its main window.
    QString startAdmin();
    // The documents handed to the desktop's opener, in order.
    QStringList openedDocuments();

    ProgramsOnDisplay m_programs;
    XvfbSession& m_x = m_programs.x();
    QProcess* m_admin = nullptr;
    QString m_home;
};

namespace {
const QString Password = QStringLiteral("e2e-Pass-4711");
}

void tst_library_e2e::initTestCase()
{
    const QString failure = m_programs.setUp({QStringLiteral(EXAMADMIN_BIN)});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    Messages::startRecording();

    // The teacher's home; the desktop's opener of documents is a stand-in
    // that writes down what it was given instead of starting an office
    // program.
    m_home = m_programs.path(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(m_home));
    const QString bin = m_programs.path(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString opener = QDir(bin).filePath(QStringLiteral("xdg-open"));
    writeFile(opener, "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    qputenv("EXAM_INITIAL_PASSWORD", Password.toUtf8());
    QVERIFY(Db::openShared(m_programs.database()).isEmpty());
    qunsetenv("EXAM_INITIAL_PASSWORD");
    Db::exec(QStringLiteral("delete from kebie"));
    Db::exec(QStringLiteral("insert into kebie (id, kebiemingcheng) values (?, ?)"),
             {QStringLiteral("k1"), QStringLiteral("地理")});
    Db::closeShared();
}

void tst_library_e2e::init()
{
    QVERIFY(Db::openShared(m_programs.database()).isEmpty());
}

void tst_library_e2e::cleanup()
{
    m_programs.stopAll();
    m_admin = nullptr;
    Db::closeShared();
}

QString tst_library_e2e::startAdmin()
{
    m_admin = m_programs.start(
        QStringLiteral("examadmin"),
        {{QStringLiteral("HOME"), m_home},
         {QStringLiteral("XDG_CONFIG_HOME"), QString()},
         {QStringLiteral("PATH"), m_programs.path(QStringLiteral("bin")) + QLatin1Char(':') +
                                      qEnvironmentVariable("PATH")}});
    if (!m_admin->waitForStarted())
        return {};
    return m_programs.signInToAdmin(Password);
}

QStringList tst_library_e2e::openedDocuments()
{
    QStringList paths;
    const QByteArray lines = readFile(m_programs.path(QStringLiteral("bin/opened.txt")));
    for (const QByteArray& line : lines.split('\n'))
        if (!line.trimmed().isEmpty())
            paths << QUrl::fromEncoded(line.trimmed()).toLocalFile();
    return paths;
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

bool tst_library_e2e::showReplica(QWidget* replica, const QString& window)
{
    replica->resize(geometry(window).size);
    replica->show();
    return QTest::qWaitForWindowExposed(replica);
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
    // A folder of pictures in the teacher's home.
    const QString pics = QDir(m_home).filePath(QStringLiteral("pics"));
    QVERIFY(QDir().mkpath(pics));
    const QImage lake = picture(150, 90, Qt::blue);
    const QImage river = picture(170, 110, Qt::darkCyan);
    writeFile(QDir(pics).filePath(QStringLiteral("lake.png")), encoded(lake, "PNG"));
    writeFile(QDir(pics).filePath(QStringLiteral("river.bmp")), encoded(river, "BMP"));

    const QString main = startAdmin();
    QVERIFY2(!main.isEmpty(), qPrintable(m_programs.diagnosis(m_admin)));

    // "考题管理" > "试题制作素材管理" with the mouse.
    mainform replicaMain;
    for (QMenu* menu : {replicaMain.qiantaiyingye, replicaMain.xueshengguanli,
                        replicaMain.yingyeshezhi, replicaMain.xitongguanli})
        menu->menuAction()->setVisible(true);
    QVERIFY(showReplica(&replicaMain, main));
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
    QVERIFY(showReplica(&replicaBrowser, browser));

    // "添加素材", then the folder pics of the home folder in the tree, both
    // files of its list, and "批量保存" answered Yes.
    click(browser, centreOf(&replicaBrowser, replicaBrowser.tianjia));
    const QString import = newWindow(QStringLiteral("素材"), {browser});
    QVERIFY2(!import.isEmpty(), qPrintable(m_x.windowNames()));
    inputsucai replicaImport;
    QVERIFY(showReplica(&replicaImport, import));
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

void tst_library_e2e::paperFoundAndPrinted()
{
    // Two papers; the one the teacher looks for holds a question with a
    // picture, and its questions stand in the paper in the other order than
    // their ids.
    const QString paper = QStringLiteral("202612130077");
    const QString title = QStringLiteral("期末e2e试卷");
    addPaper(paper, title);
    Question withPicture;
    withPicture.id = QStringLiteral("E2E1");
    withPicture.paixu = 20;
    withPicture.instructions = QStringLiteral("一、看图回答");
    withPicture.text = LibraryFixture::rtf(
        {{QStringLiteral("e2e看图题"), {}, {}}, {{}, encoded(picture(120, 80), "PNG"), {}}});
    withPicture.choices = {LibraryFixture::rtf(QStringLiteral("甲E2E1")),
                           LibraryFixture::rtf(QStringLiteral("乙E2E1"))};
    addQuestion(paper, withPicture);
    Question first;
    first.id = QStringLiteral("E2E2");
    first.paixu = 10;
    first.instructions = QStringLiteral("   ");
    first.text = LibraryFixture::rtf(QStringLiteral("e2e第一题"));
    first.choices = {LibraryFixture::rtf(QStringLiteral("甲E2E2"))};
    addQuestion(paper, first);
    addPaper(QStringLiteral("202612130078"), QStringLiteral("单元测验"));
    Question other;
    other.id = QStringLiteral("E2E3");
    other.text = LibraryFixture::rtf(QStringLiteral("不该出现"));
    addQuestion(QStringLiteral("202612130078"), other);

    const QString main = startAdmin();
    QVERIFY2(!main.isEmpty(), qPrintable(m_programs.diagnosis(m_admin)));

    // The quick-start button "录入试题" opens the paper search.
    mainform replicaMain;
    QVERIFY(showReplica(&replicaMain, main));
    click(main, centreOf(&replicaMain, replicaMain.Command1.at(1)));
    replicaMain.hide();
    const QString search = newWindow(QStringLiteral("^查询试题$"), {});
    QVERIFY2(!search.isEmpty(), qPrintable(m_programs.diagnosis(m_admin)));
    chaxunshitimulu replicaSearch;
    QVERIFY(showReplica(&replicaSearch, search));

    // "考试描述" ticked, e2e typed, Alt+Q; the one paper found is clicked and
    // handed to paper printing.
    click(search, centreOf(&replicaSearch, replicaSearch.shitimiaoshuCheck));
    click(search, centreOf(&replicaSearch, replicaSearch.shitimiaoshu));
    m_x.type(search, QStringLiteral("e2e"));
    m_x.key(search, QStringLiteral("alt+q"));
    replicaSearch.shitimiaoshuCheck->setChecked(true);
    replicaSearch.shitimiaoshu->setText(QStringLiteral("e2e"));
    replicaSearch.Command1_Click();
    DataGrid* grid = replicaSearch.DataGrid1;
    QCOMPARE(grid->model()->rowCount(), 1);
    click(search, grid->viewport()->mapTo(&replicaSearch,
                                          grid->visualRect(grid->model()->index(0, 1)).center()));
    click(search, centreOf(&replicaSearch, replicaSearch.Command4));
    const QString printing = newWindow(QStringLiteral("^输出试卷$"), {});
    QVERIFY2(!printing.isEmpty(), qPrintable(m_programs.diagnosis(m_admin)));

    // "开始生成Word格式试卷": the document is written to the documents folder
    // and handed to the desktop's opener.
    printshijuan replicaPrinting;
    QVERIFY(showReplica(&replicaPrinting, printing));
    const QPoint generate = centreOf(&replicaPrinting, replicaPrinting.Command1);
    click(printing, generate);
    const QString documents = QDir(m_home).filePath(QStringLiteral("Documents"));
    const QString document = QDir(documents).filePath(title + QStringLiteral(".odt"));
    QTRY_COMPARE_WITH_TIMEOUT(openedDocuments(), QStringList{document}, 30000);
    QVERIFY(QFileInfo(document).size() > 0);

    // The document as LibreOffice reads it: the title, the instructions, the
    // questions numbered in paper order, the blank instruction line left out.
    QTemporaryDir out;
    const QString txt = convertWithLibreOffice(document, QStringLiteral("txt:Text (encoded):UTF8"),
                                               QStringLiteral("txt"), out.path());
    QString text = QString::fromUtf8(readFile(txt));
    text.remove(QChar(0xFEFF));
    text.remove(QLatin1Char('\r'));
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    QStringList expected{title};
    expected << ShijuanDocument::defaultInstructions().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    expected << QStringLiteral("1．e2e第一题") << QStringLiteral("甲E2E2")
             << QStringLiteral("一、看图回答") << QStringLiteral("2．e2e看图题")
             << QStringLiteral("甲E2E1") << QStringLiteral("乙E2E1");
    QCOMPARE(lines, expected);
    QVERIFY(text.contains(QString(QChar::Nbsp) + QStringLiteral("1．e2e第一题")));
    // The picture is in the package.
    const QStringList pictures =
        QString::fromUtf8(run(tool("unzip"), {QStringLiteral("-Z1"), document}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .filter(QStringLiteral("Pictures/"));
    QCOMPARE(pictures.size(), 1);

    // A second run makes a second document beside the first.
    click(printing, generate);
    QTRY_COMPARE_WITH_TIMEOUT(openedDocuments().size(), 2, 30000);
    QCOMPARE(openedDocuments().at(1), QDir(documents).filePath(title + QStringLiteral("(2).odt")));
    QVERIFY(QFileInfo::exists(document));
    QVERIFY(m_admin->state() == QProcess::Running);
}

QTEST_MAIN(tst_library_e2e)
#include "tst_library_e2e.moc"
