// The two programs meet: a paper written in the real examadmin on a private X
// display with real keys and mouse clicks, then sat in the real examdesk, and
// the scored rows read back from the database file they share.
#include "ProgramsOnDisplay.h"

#include "common/db/Database.h"
#include "common/db/Recordset.h"
#include "common/ui/RichTextField.h"

#include <QImage>
#include <QTextCursor>
#include <QtTest>

// Drives two separate programs through synthetic input in one long test, reading their database in
// between. The first half writes a paper with two questions in examadmin, stops that program and
// checks the stored rows. The paper id read there is then typed into examdesk's sign-in, and the
// second half checks the score and the answers stored for that id. The test's own shared
// connection is closed before either program starts and reopened once that program has ended, so
// the order of these steps matters.
class tst_questionbank_e2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void paperWrittenInExamadminIsSatInExamdesk();

private:
    void tabs(const QString& window, int count);

    ProgramsOnDisplay m_programs;
    // Bound to an object inside m_programs, so it has to stay declared after it: members are
    // initialised in declaration order.
    XvfbSession& m_x = m_programs.x();
};

void tst_questionbank_e2e::initTestCase()
{
    // setUp reports by text: an empty string means success, anything else becomes the failure
    // message. Db::openShared is checked the same way.
    const QString failure =
        m_programs.setUp({QStringLiteral(EXAMADMIN_BIN), QStringLiteral(EXAMDESK_BIN)});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The first account with the delivered password, which the login offers.
    qunsetenv("EXAM_INITIAL_PASSWORD");
    QVERIFY(Db::openShared(m_programs.database()).isEmpty());
    // The student has to be in the table before examdesk runs, because the test signs in there
    // with this id and later looks up the score by it.
    Db::exec(QStringLiteral("insert into student (id, Name, nianji, banji) "
                            "values ('20260001', '张三', '初二', '3班')"));
    Db::closeShared();
    // A small plain picture made on the spot; its path is typed into the editor's file dialog
    // later.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QVERIFY(picture.save(m_programs.path(QStringLiteral("triangle.png"))));
}

// Qt Test also runs this after a failed QVERIFY has left the test early, so no program or open
// connection outlives the test. It also closes the connection used for the last checks.
void tst_questionbank_e2e::cleanup()
{
    m_programs.stopAll();
    Db::closeShared();
}

void tst_questionbank_e2e::tabs(const QString& window, int count)
{
    for (int i = 0; i < count; ++i)
        m_x.key(window, QStringLiteral("Tab"));
}

void tst_questionbank_e2e::paperWrittenInExamadminIsSatInExamdesk()
{
    // examadmin: the first account's login is filled in; Enter goes on to 确定.
    QProcess* admin = m_programs.start(QStringLiteral("examadmin"));
    const QString main = m_programs.signInToAdmin();
    QVERIFY2(!main.isEmpty(), qPrintable(m_programs.diagnosis(admin)));

    // The quick-start button "录入试卷目录", then a paper saved with Alt+S.
    m_programs.click(main, 93, 63);
    const QString papers = m_x.waitForWindow(QStringLiteral("^输入试题目录$"));
    QVERIFY2(!papers.isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    m_x.type(papers, QStringLiteral("期末考试 e2e"));
    m_x.key(papers, QStringLiteral("Tab"));
    m_x.type(papers, QStringLiteral("初二"));
    tabs(papers, 10);
    m_x.type(papers, QStringLiteral("30")); // minutes
    m_x.key(papers, QStringLiteral("alt+s"));
    // From the emptied description, Tab walks the fields and 保存, 删除 and 退出
    // to "输入当前考试项的题目"; Enter presses it.
    tabs(papers, 16);
    m_x.key(papers, QStringLiteral("Return"));
    m_programs.dismissMixerMessage();
    // The closing $ matters: without it the pattern would also match the paper window, whose title
    // 输入试题目录 begins with the same characters.
    const QString editor = m_x.waitForWindow(QStringLiteral("^输入试题$"));
    QVERIFY2(!editor.isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    m_programs.dismissMixerMessage();

    // A single-choice question with a bold word and a picture from a file.
    m_programs.click(editor, 222, 837); // 添加新纪录
    m_x.type(editor, QStringLiteral("下列哪个数是"));
    m_x.key(editor, QStringLiteral("ctrl+b"));
    m_x.type(editor, QStringLiteral("prime"));
    m_x.key(editor, QStringLiteral("ctrl+b"));
    m_x.type(editor, QStringLiteral("？"));
    m_programs.click(editor, 232, 118); // 插入图片...
    const QString fileDialog = m_x.waitForWindow(QStringLiteral("^插入图片$"));
    QVERIFY2(!fileDialog.isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    m_x.type(fileDialog, m_programs.path(QStringLiteral("triangle.png")));
    m_x.key(fileDialog, QStringLiteral("Return"));
    // Gives the file dialog time to close and the editor to take the picture before the next keys
    // are sent.
    QThread::msleep(500);
    // Tab comes before each text, leading from the question to choices 1, 2 and 3. The prime
    // number 7 therefore lands in choice 2.
    for (const QString& choice : {QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("9")}) {
        m_x.key(editor, QStringLiteral("Tab"));
        m_x.type(editor, choice);
    }
    tabs(editor, 5); // past the empty choices to the mark of choice 2
    m_x.key(editor, QStringLiteral("space"));
    m_x.key(editor, QStringLiteral("alt+u"));

    // An essay question: type picked with the keyboard.
    m_programs.click(editor, 222, 837); // 添加新纪录
    m_x.type(editor, QStringLiteral("Explain photosynthesis."));
    tabs(editor, 13);
    // The first question's type was left alone and is stored as 单选题; two steps down the list give
    // 问答题, as checked below.
    m_x.key(editor, QStringLiteral("Down"));
    m_x.key(editor, QStringLiteral("Down"));
    m_x.key(editor, QStringLiteral("alt+u"));
    m_x.key(editor, QStringLiteral("Escape"));
    QThread::msleep(500);
    // Here an empty result is the success: the editor must be gone after Escape, so a short wait
    // is enough.
    QVERIFY2(m_x.waitForWindow(QStringLiteral("^输入试题$"), 300).isEmpty(),
             qPrintable(m_programs.diagnosis(admin)));
    // Killing skips a normal exit, so the checks below pass only if saving had already put the
    // rows in the file.
    admin->kill();
    admin->waitForFinished(5000);

    QVERIFY(Db::openShared(m_programs.database()).isEmpty());
    // There is no where clause, so this relies on the paper just written being the only one in the
    // table.
    const QString paperId = Db::scalar(QStringLiteral("select id from shitimulu")).toString();
    QCOMPARE(paperId.size(), 18);
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshishijian from shitimulu")).toDouble(), 30.0);
    RecordsetPtr members = OpenRecordset(
        QStringLiteral("select * from shijuan where shitimuluid = ? order by paixu"), {paperId});
    QCOMPARE(members->RecordCount(), 2);
    // Captures the recordset by reference and reads its current row, so the same call gives the
    // second question after MoveNext.
    auto question = [&members] {
        return OpenRecordset(QStringLiteral("select * from shiti where id = ?"),
                             {members->Fields(QStringLiteral("shitiid"))});
    };
    RecordsetPtr choice = question();
    QCOMPARE(choice->Fields(QStringLiteral("shitileixing")).toString(), QStringLiteral("单选题"));
    const QByteArray text = choice->Fields(QStringLiteral("shitineirong")).toByteArray();
    RichTextField shown;
    shown.setTextRtf(text);
    const QString plain = shown.toPlainText();
    // Only the start is compared, because the picture was inserted after the text.
    QVERIFY2(plain.startsWith(QStringLiteral("下列哪个数是prime？")), qPrintable(plain));
    QTextCursor cursor(shown.document());
    // charFormat describes the character before the cursor. The six Chinese characters fill 0 to 5
    // and "prime" 6 to 10, so position 8 tests the "r" and position 3 a plain character.
    cursor.setPosition(8); // inside "prime"
    QVERIFY(cursor.charFormat().fontWeight() >= QFont::Bold);
    cursor.setPosition(3);
    QVERIFY(cursor.charFormat().fontWeight() < QFont::Bold);
    QVERIFY2(text.contains("\\pict"), "the picture is not in the question's RTF");
    QCOMPARE(choice->Fields(QStringLiteral("xuanze2youxiao")).toInt(), 1);
    QCOMPARE(members->Fields(QStringLiteral("shifouzhengque2")).toInt(), 1);
    QCOMPARE(members->Fields(QStringLiteral("zongdefen")).toDouble(), 5.0);
    QCOMPARE(members->Fields(QStringLiteral("paixu")).toDouble(), 1.0);
    members->MoveNext();
    QCOMPARE(question()->Fields(QStringLiteral("shitileixing")).toString(),
             QStringLiteral("问答题"));
    QCOMPARE(members->Fields(QStringLiteral("paixu")).toDouble(), 11.0);
    Db::closeShared();

    // examdesk: the student sits the paper.
    QProcess* desk = m_programs.start(QStringLiteral("examdesk"));
    const QString signIn = m_x.waitForWindow(QStringLiteral("开始考试"), 60000);
    QVERIFY2(!signIn.isEmpty(), qPrintable(m_programs.diagnosis(desk)));
    m_x.type(signIn, QStringLiteral("20260001"));
    m_x.key(signIn, QStringLiteral("Tab"));
    m_x.type(signIn, paperId);
    m_x.key(signIn, QStringLiteral("Return"));
    m_x.key(signIn, QStringLiteral("Return"));
    QString exam;
    QElapsedTimer waited;
    waited.start();
    // The mixer message can come up while the exam window is still awaited, so each wait is kept
    // to half a second and the message is dismissed between them, for about 30 seconds in all.
    while (exam.isEmpty() && waited.elapsed() < 30000) {
        m_programs.dismissMixerMessage();
        exam = m_x.waitForWindow(QStringLiteral("^Zelbrin考试系统$"), 500);
    }
    QVERIFY2(!exam.isEmpty(), qPrintable(m_programs.diagnosis(desk)));
    m_x.key(exam, QStringLiteral("F2"));   // choice 2, the right one
    m_x.key(exam, QStringLiteral("Next")); // stored, on to the essay
    m_x.key(exam, QStringLiteral("F7"));
    m_x.type(exam, QStringLiteral("Light becomes sugar."));
    m_x.key(exam, QStringLiteral("F10"));
    QThread::msleep(500);
    // Return goes to whichever window holds the focus after F10, so the test needs no title for
    // it.
    m_x.key(m_x.xdotool({QStringLiteral("getwindowfocus")}), QStringLiteral("Return"));
    QVERIFY2(!m_x.waitForWindow(QStringLiteral("考试成绩")).isEmpty(),
             qPrintable(m_programs.diagnosis(desk)));
    // No more keys are sent once the result shows; examdesk has to end by itself before the
    // database is read.
    QVERIFY(desk->waitForFinished(20000));

    QVERIFY(Db::openShared(m_programs.database()).isEmpty());
    // The right choice earns the 5 points stored with the first question; the essay adds nothing
    // to this score.
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji where "
                                       "shitimuluid = ? and studentid = '20260001'"),
                        {paperId})
                 .toDouble(),
             5.0);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu where shitimuluid = ?"),
                        {paperId})
                 .toInt(),
             2);
    // Descending order puts the essay, the later question, first, and that is the row whose answer
    // is read.
    QCOMPARE(Db::scalar(QStringLiteral("select wendatidaan from kaoshijilu where shitimuluid = ? "
                                       "order by paixu desc"),
                        {paperId})
                 .toString(),
             QStringLiteral("Light becomes sugar."));
}

QTEST_MAIN(tst_questionbank_e2e)
#include "tst_questionbank_e2e.moc"
