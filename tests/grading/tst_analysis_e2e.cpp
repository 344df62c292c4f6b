// The real programs on a private X display, driven with real keys and mouse
// clicks: five students sit a paper of a single choice, a multiple choice
// and an essay on examdesk with chosen answers; a teacher grades the five
// essays in examadmin, opens 试卷分析 from the results window and exports
// the analysis as a workbook through the file dialog. The workbook's
// choice counts and facilities are exactly what the answers make.
#include "ProgramsOnDisplay.h"
#include "TestDatabase.h"
#include "examdesk/ExamFixture.h"

#include "common/db/Database.h"

#include <QRegularExpression>
#include <QtTest>

using namespace ExamFixture;

namespace {

const QString kPaper = QStringLiteral("202612140001");

// The middle of the third quick-start button (网上评卷) of the main window.
constexpr int kThirdButtonY = 180;
// The middle of "试卷分析" in the results window and of "导出Excel" in the
// analysis window, from their top-left corners (both windows open at their
// own size of 1000 by 680).
constexpr int kAnalyseX = 934, kAnalyseY = 110;
constexpr int kExportX = 832, kExportY = 654;

// A student's ticks (function keys) on the two choice questions and the
// essay's score. Single choice, choice 2 right, 2 points; multiple choice,
// choices 1 and 3 right, 2 points each; no deduction for a wrong tick.
struct Student
{
    QString id;
    QStringList single;
    QStringList multiple;
    QString essayScore;
};

const QList<Student> kStudents{
    {QStringLiteral("20260101"),
     {QStringLiteral("F2")},
     {QStringLiteral("F1"), QStringLiteral("F3")},
     QStringLiteral("9")},
    {QStringLiteral("20260102"),
     {QStringLiteral("F2")},
     {QStringLiteral("F1")},
     QStringLiteral("6")},
    {QStringLiteral("20260103"),
     {QStringLiteral("F3")},
     {QStringLiteral("F1"), QStringLiteral("F3")},
     QStringLiteral("7")},
    {QStringLiteral("20260104"),
     {QStringLiteral("F3")},
     {QStringLiteral("F2")},
     QStringLiteral("3")},
    {QStringLiteral("20260105"),
     {QStringLiteral("F3")},
     {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3")},
     QStringLiteral("5")},
};

QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString cellValue(const QString& sheet, const QString& ref)
{
    const QRegularExpression cell(QStringLiteral("<c r=\"") + ref +
                                  QStringLiteral("\"[^>]*><v>([^<]*)</v>"));
    return cell.match(sheet).captured(1);
}

} // namespace

class tst_analysis_e2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sitGradeAndAnalyse();

private:
    bool sit(const Student& student);
    bool gradeCurrent(const QString& results, const QString& score, QProcess* admin);

    ProgramsOnDisplay m_programs;
    XvfbSession& m_x = m_programs.x();
    std::unique_ptr<TestDatabase> m_db; // on a server run
};

void tst_analysis_e2e::initTestCase()
{
    const QString failure =
        m_programs.setUp({QStringLiteral(EXAMDESK_BIN), QStringLiteral(EXAMADMIN_BIN)});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty(),
             "unzip is missing: scripts/install-deps installs it");
    if (TestDatabase::onServer()) {
        m_db = std::make_unique<TestDatabase>();
        m_db->writeSettingsInto(m_programs.folder());
    } else {
        QVERIFY(Db::openShared(m_programs.database()).isEmpty());
    }
    for (const Student& s : kStudents)
        addStudent(s.id, QStringLiteral("学生") + s.id.right(1));
    addPaper(kPaper);
    Question single;
    single.correct = {0, 1, 0, 0, 0, 0};
    single.deduction = 0.0;
    single.fullScore = 2.0;
    Question multiple;
    multiple.type = QStringLiteral("多选题");
    multiple.correct = {1, 0, 1, 0, 0, 0};
    multiple.deduction = 0.0;
    multiple.fullScore = 4.0;
    Question essay;
    essay.type = QStringLiteral("问答题");
    essay.correct = {0, 0, 0, 0, 0, 0};
    essay.fullScore = 10.0;
    addQuestion(kPaper, 1, single);
    addQuestion(kPaper, 2, multiple);
    addQuestion(kPaper, 3, essay);
    Db::closeShared();
}

void tst_analysis_e2e::cleanup()
{
    m_programs.stopAll();
    Db::closeShared();
}

// One student at an exam machine: signs in, ticks, writes and hands in.
bool tst_analysis_e2e::sit(const Student& student)
{
    QProcess* desk = m_programs.start(QStringLiteral("examdesk"));
    const QString exam = m_programs.signInToExam(student.id, kPaper);
    if (exam.isEmpty()) {
        qWarning("%s", qPrintable(m_programs.diagnosis(desk)));
        return false;
    }
    for (const QString& key : student.single)
        m_x.key(exam, key);
    m_x.key(exam, QStringLiteral("Next"));
    for (const QString& key : student.multiple)
        m_x.key(exam, key);
    m_x.key(exam, QStringLiteral("Next"));
    m_x.key(exam, QStringLiteral("F7"));
    m_x.type(exam, QStringLiteral("an essay"));
    m_x.key(exam, QStringLiteral("F10"));
    QThread::msleep(500);
    m_x.key(m_programs.focusedWindow(), QStringLiteral("Return"));
    return desk->waitForFinished(30000);
}

// Grades the results window's current attempt: the essay (third question)
// gets the score; finished with Yes, Yes and OK.
bool tst_analysis_e2e::gradeCurrent(const QString& results, const QString& score, QProcess* admin)
{
    m_x.key(results, QStringLiteral("Return"));
    QString paper;
    QElapsedTimer waited;
    waited.start();
    while (paper.isEmpty() && waited.elapsed() < 30000) {
        m_programs.dismissMixerMessage(500);
        paper = m_x.waitForWindow(QStringLiteral("^试卷$"), 500);
    }
    if (paper.isEmpty()) {
        qWarning("%s", qPrintable(m_programs.diagnosis(admin)));
        return false;
    }
    m_x.key(paper, QStringLiteral("Next"));
    m_x.key(paper, QStringLiteral("Next"));
    m_x.type(paper, score);
    m_x.key(paper, QStringLiteral("F10"));
    QThread::msleep(500);
    m_x.key(m_programs.focusedWindow(), QStringLiteral("Return")); // 是否保存评卷后的成绩？
    QThread::msleep(500);
    m_x.key(m_programs.focusedWindow(), QStringLiteral("Return")); // 已经评卷完毕？
    QThread::msleep(500);
    m_x.key(m_programs.focusedWindow(), QStringLiteral("Return")); // the total
    QThread::msleep(500);
    return m_x.waitForWindow(QStringLiteral("^试卷$"), 1000).isEmpty();
}

void tst_analysis_e2e::sitGradeAndAnalyse()
{
    for (const Student& student : kStudents)
        QVERIFY2(sit(student), qPrintable(student.id));

    QProcess* admin = m_programs.start(QStringLiteral("examadmin"));
    const QString main = m_programs.signInToAdmin();
    QVERIFY2(!main.isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    m_x.focus(main);
    m_x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), main,
                 QStringLiteral("90"), QString::number(kThirdButtonY)});
    m_x.xdotool({QStringLiteral("click"), QStringLiteral("1")});
    const QString results = m_x.waitForWindow(QStringLiteral("^查询$"), 30000);
    QVERIFY2(!results.isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    // Today's five attempts are listed in the order they were sat; each is
    // graded in turn, Down moving to the next.
    for (int i = 0; i < kStudents.size(); ++i) {
        if (i > 0)
            m_x.key(results, QStringLiteral("Down"));
        QVERIFY2(gradeCurrent(results, kStudents.at(i).essayScore, admin),
                 qPrintable(kStudents.at(i).id));
    }

    m_programs.click(results, kAnalyseX, kAnalyseY);
    const QString analysis = m_x.waitForWindow(QStringLiteral("^试卷分析$"), 30000);
    QVERIFY2(!analysis.isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    m_programs.click(analysis, kExportX, kExportY);
    QThread::msleep(1000);
    const QString file = m_programs.path(QStringLiteral("fenxi.xlsx"));
    m_x.type(m_programs.focusedWindow(), file);
    m_x.key(m_programs.focusedWindow(), QStringLiteral("Return"));
    QElapsedTimer written;
    written.start();
    while (!QFileInfo::exists(file) && written.elapsed() < 20000)
        QThread::msleep(200);
    QVERIFY2(QFileInfo::exists(file), qPrintable(m_programs.diagnosis(admin)));
    QThread::msleep(500);

    // Single choice: 20260101 and 20260102 right (2 of 5, facility 0.4),
    // choice 3 ticked by three: more than the right one.
    // Multiple choice: 4, 2, 4, 0 and 4 points of 4: facility 0.7; choice 1
    // ticked by four, 2 by two, 3 by three.
    // Essay: 9 + 6 + 7 + 3 + 5 = 30 of 50: facility 0.6.
    const QString questions =
        run(QStringLiteral("unzip"),
            {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet2.xml")});
    QCOMPARE(cellValue(questions, QStringLiteral("E2")).toDouble(), 0.4);
    QCOMPARE(cellValue(questions, QStringLiteral("E3")).toDouble(), 0.7);
    QCOMPARE(cellValue(questions, QStringLiteral("E4")).toDouble(), 0.6);
    const QString choices =
        run(QStringLiteral("unzip"),
            {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet3.xml")});
    const QStringList counts{QStringLiteral("C2"), QStringLiteral("D2"), QStringLiteral("E2"),
                             QStringLiteral("F2"), QStringLiteral("C3"), QStringLiteral("D3"),
                             QStringLiteral("E3"), QStringLiteral("F3")};
    const QStringList expected{QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("3"),
                               QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("2"),
                               QStringLiteral("3"), QStringLiteral("0")};
    for (int i = 0; i < counts.size(); ++i)
        QCOMPARE(cellValue(choices, counts.at(i)), expected.at(i));
    const QString strings = run(QStringLiteral("unzip"), {QStringLiteral("-p"), file,
                                                          QStringLiteral("xl/sharedStrings.xml")});
    QVERIFY2(strings.contains(QStringLiteral("<t>选择3</t>")), qPrintable(strings));
}

QTEST_GUILESS_MAIN(tst_analysis_e2e)
#include "tst_analysis_e2e.moc"
