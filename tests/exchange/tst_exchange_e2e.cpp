// The real examadmin on a private X display, driven with real keys: a
// teacher finds two papers in "查询试题", exports the first one's questions
// (a picture among them) as Moodle XML, finds the second paper, imports the
// file into it and finds its questions there, picture and all.
#include "BankFixture.h"
#include "ExchangeFixture.h"
#include "ProgramsOnDisplay.h"

#include "examadmin/exchange/QuestionExchange.h"

#include <QElapsedTimer>

using namespace BankFixture;
using namespace ExchangeFixture;

namespace {

const QString kFrom = QStringLiteral("100000000000000001");
const QString kTo = QStringLiteral("100000000000000002");

} // namespace

class tst_exchange_e2e : public QObject
{
    Q_OBJECT

private slots:
    void exportAndImportAPaper();

private:
    QString waitFor(const QString& name);
    // Ticks "题号：" in the paper search, types the number and searches.
    void findPapers(const QString& window, const QString& number);
    // 考题管理 (the first menu) → 查询考题目录并录入试题; the window.
    QString openSearch(const QString& main);
    // Types a path into the file dialog of that title that has just
    // opened (a window other than `besides`, which may share the title).
    void answerFileDialog(const QString& title, const QString& path,
                          const QString& besides = QString());
    // Presses Enter on the message box that the program shows now.
    void confirmMessage();

    ProgramsOnDisplay m_programs;
    QProcess* m_admin = nullptr;
};

QString tst_exchange_e2e::waitFor(const QString& name)
{
    const QString w = m_programs.x().waitForWindow(name, 30000);
    if (w.isEmpty())
        qWarning("no window %s: %s", qPrintable(name), qPrintable(m_programs.diagnosis(m_admin)));
    return w;
}

QString tst_exchange_e2e::openSearch(const QString& main)
{
    XvfbSession& x = m_programs.x();
    m_programs.click(main, 30, 10);
    for (int i = 0; i < 2; ++i)
        x.key(main, QStringLiteral("Down"));
    x.key(main, QStringLiteral("Return"));
    return waitFor(QStringLiteral("^查询试题$"));
}

void tst_exchange_e2e::findPapers(const QString& window, const QString& number)
{
    XvfbSession& x = m_programs.x();
    // The filters in their order: 科目, its list, 年级, its list, 题号.
    for (int i = 0; i < 4; ++i)
        x.key(window, QStringLiteral("Tab"));
    x.key(window, QStringLiteral("space"));
    x.key(window, QStringLiteral("Tab"));
    x.key(window, QStringLiteral("ctrl+a"));
    x.type(window, number);
    x.key(window, QStringLiteral("alt+q"));
    QThread::msleep(800);
}

void tst_exchange_e2e::answerFileDialog(const QString& title, const QString& path,
                                        const QString& besides)
{
    XvfbSession& x = m_programs.x();
    QString dialog;
    QElapsedTimer waited;
    waited.start();
    while (dialog.isEmpty() && waited.elapsed() < 30000) {
        const QString ids =
            x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
        for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (id != besides)
                dialog = id;
        if (dialog.isEmpty())
            QThread::msleep(200);
    }
    QVERIFY2(!dialog.isEmpty(), qPrintable(m_programs.diagnosis(m_admin)));
    QThread::msleep(300); // the dialog lists its folder before it takes keys
    x.type(dialog, path);
    x.key(dialog, QStringLiteral("Return"));
}

void tst_exchange_e2e::confirmMessage()
{
    const QString box = m_programs.focusedWindow();
    m_programs.x().key(box, QStringLiteral("Return"));
    QThread::msleep(500);
}

void tst_exchange_e2e::exportAndImportAPaper()
{
    const QString problem = m_programs.setUp({QStringLiteral(EXAMADMIN_BIN)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(Db::openShared(m_programs.database()).isEmpty());
    addPaper(kFrom, QStringLiteral("期中数学"));
    addPaper(kTo, QStringLiteral("期末数学"));
    QuestionExchange::addToPaper(
        {kFrom, QStringLiteral("期中数学"), QStringLiteral("初二"), QStringLiteral("数学")},
        {question(QStringLiteral("单选题"), true), question(QStringLiteral("问答题"), false)},
        QStringLiteral("王老师"), QDateTime::currentDateTime());
    Db::closeShared();

    m_admin = m_programs.start(QStringLiteral("examadmin"));
    const QString main = m_programs.signInToAdmin();
    QVERIFY2(!main.isEmpty(), qPrintable(m_programs.diagnosis(m_admin)));
    XvfbSession& x = m_programs.x();

    const QString search = openSearch(main);
    QVERIFY(!search.isEmpty());

    // The first paper alone, then "导出试题(&E)...": the file dialog takes
    // the file's name.
    findPapers(search, kFrom);
    const QString file = m_programs.path(QStringLiteral("期中数学.xml"));
    x.key(search, QStringLiteral("alt+e"));
    answerFileDialog(QStringLiteral("导出试题"), file);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 20000);
    confirmMessage();

    // Escape closes the search; opened again, the second paper alone, and
    // "导入试题(&I)...": "选择文件..." has the focus.
    x.key(search, QStringLiteral("Escape"));
    QThread::msleep(800);
    const QString again = openSearch(main);
    QVERIFY(!again.isEmpty());
    findPapers(again, kTo);
    x.key(again, QStringLiteral("alt+i"));
    const QString import = waitFor(QStringLiteral("^导入试题$"));
    QVERIFY(!import.isEmpty());
    x.key(import, QStringLiteral("Return"));
    answerFileDialog(QStringLiteral("导入试题"), file, import);
    // The preview lists the file's two questions before they are imported.
    QThread::msleep(1500);
    x.focus(import);
    x.key(import, QStringLiteral("alt+i"));

    QVERIFY(Db::openShared(m_programs.database()).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(
        count(QStringLiteral("select count(*) from shijuan where shitimuluid = ?"), {kTo}), 2,
        20000);
    const QList<QuestionContent> imported = QuestionExchange::readPaper(kTo);
    QCOMPARE(imported.size(), 2);
    QCOMPARE(imported[0].shitileixing, QStringLiteral("单选题"));
    QCOMPARE(imported[1].shitileixing, QStringLiteral("问答题"));
    const Shown text = shown(imported[0].shitineirong);
    QVERIFY(text.text.startsWith(QStringLiteral("单选题：下列说法正确的是")));
    QCOMPARE(text.pictures.size(), 1);
    QCOMPARE(text.pictures.first(), picture(Qt::red).convertToFormat(QImage::Format_RGB32));
    QCOMPARE(count(QStringLiteral("select count(*) from shiti where shitimiaoshu = ?"),
                   {QStringLiteral("期末数学")}),
             2);
    Db::closeShared();
}

QTEST_MAIN(tst_exchange_e2e)
#include "tst_exchange_e2e.moc"
