/*
 * Works a real exam window with fake media players and mixers, and compares what it shows with
 * what stands in the database. init() gives each test a new database with student s1 and paper P1;
 * the test adds its questions, and open() signs in and shows the window. Time stands still until a
 * test sets the clock, and a direct call of Timer1_Timer() then makes the window act on it.
 * Message texts are recorded, and a test queues the answer to a confirmation before it causes one.
 * The later tests let a window die, continue its attempt, and take the database away in the middle
 * of an exam.
 */
#include "ExamFixture.h"
#include "LosingTheDatabase.h"
#include "TestDatabase.h"

#include "common/app/ProcessValues.h"
#include "common/ui/EnterPressesButton.h"
#include "common/ui/RichTextField.h"
#include "common/ui/SoundControls.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "common/util/ScratchDir.h"
#include "examdesk/KeptAnswers.h"
#include "examdesk/beginkaoshiForm.h"
#include "examdesk/kaoshi.h"
#include "examdesk/showchengji.h"
#include "tests/fakes/MediaPlayerFake.h"
#include "tests/fakes/MixerFake.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

using namespace ExamFixture;

// The exam window driven as a student drives it: keys, clicks, the clock.
class tst_kaoshi : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test and also around each data row, so no row
    // meets the attempt of another.
    void init();
    void cleanup();
    void signInGivenUpWritesNothing();
    void refusalsShowTheirMessageAndWriteNothing_data();
    void refusalsShowTheirMessageAndWriteNothing();
    void firstQuestionShowsPaperStudentAndTexts();
    void clockBoundaries();
    void zeroMinutePaperIsUpAtFirstTick();
    void singleChoiceRuleByMouseAndKeys();
    void multipleChoiceTogglesAlone();
    void fKeysOnlyForOfferedChoices();
    void openQuestionTakesWrittenAnswer();
    void pageUpOnFirstQuestionStoresAndStays();
    void answersLockedOnceTimeIsUp();
    void handInRunsOnceWhenClockAndConfirmationRace();
    void confirmationNoKeepsExamRunning();
    void tickStoresChangedAnswer();
    void soundQuestionThenSilentOne();
    void emptyChoiceTextShowsEmpty();
    void addedMinutesMoveTheEndAtTheNextTick();
    void attemptGoingOnAfterItsEndIsHandedInAtOnce();
    void examGoesOnWhileTheDatabaseIsAway();

private:
    // A window loaded for student s1 and paper P1 at the given time.
    std::unique_ptr<kaoshi> open(const QDateTime& at = QDateTime(QDate(2026, 3, 4),
                                                                 QTime(10, 0, 30)));
    // Without a target the key goes to the question text.
    void press(kaoshi& w, int key, QWidget* target = nullptr);
    QString currentQuestion(kaoshi& w);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FakeMediaPlayers> m_players;
    std::unique_ptr<FakeMixers> m_mixers;
    std::unique_ptr<QTemporaryDir> m_machine; // the machine's own disk
};

// The database comes first because the student and the paper are written into it, and the fakes
// are in place before a test makes its window.
void tst_kaoshi::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_players = std::make_unique<FakeMediaPlayers>();
    m_mixers = std::make_unique<FakeMixers>();
    m_machine = std::make_unique<QTemporaryDir>();
    // Answers kept on the machine's disk go into a folder of this test alone, so nothing kept by
    // an earlier test can be found again.
    KeptAnswers::setFolder(m_machine->path());
    // From here on a message is noted in a list, so no box is left waiting for a click that would
    // not come.
    Messages::startRecording();
    EnterPressesButton::install(qApp);
    addStudent(QStringLiteral("s1"), QStringLiteral("王小明"));
    addPaper(QStringLiteral("P1"));
}

void tst_kaoshi::cleanup()
{
    Messages::stopRecording();
    Clock::useRealClock();
    // Result windows are separate top-level windows and can outlive the exam window. One left over
    // would be counted by the test that expects exactly one. topLevelWidgets() returns a list of
    // its own, so deleting during the loop does not disturb it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<showchengji*>(w))
            delete w;
    m_mixers.reset();
    m_players.reset();
    m_db.reset();
}

// Skips the sign-in dialog by filling in both numbers and calling MyConndb() directly. The clock
// is set first because the attempt takes its start time from it. Any failure gives a null pointer,
// which the caller has to check before using the window.
std::unique_ptr<kaoshi> tst_kaoshi::open(const QDateTime& at)
{
    Clock::setFixedTime(at);
    auto w = std::make_unique<kaoshi>();
    w->shitimuluid->setText(QStringLiteral("P1"));
    w->kaoshirenxuehao->setText(QStringLiteral("s1"));
    if (!w->MyConndb())
        return nullptr;
    w->show();
    // Focus and key checks need an active window, so showing it is not enough.
    if (!QTest::qWaitForWindowActive(w.get()))
        return nullptr;
    return w;
}

// The cast gives both branches of the conditional the same pointer type.
void tst_kaoshi::press(kaoshi& w, int key, QWidget* target)
{
    QTest::keyClick(target ? target : static_cast<QWidget*>(w.shitineirong), Qt::Key(key));
}

// Asks the attempt's current answer row and not the screen, so it tells where the exam stands even
// if the display were behind.
QString tst_kaoshi::currentQuestion(kaoshi& w)
{
    return w.attempt().AnswerRows().Fields(QStringLiteral("shitiid")).toString();
}

void tst_kaoshi::signInGivenUpWritesNothing()
{
    addQuestion(QStringLiteral("P1"), 1, {});
    kaoshi w;
    // load() blocks in the modal dialog, so this work is queued beforehand and runs inside the
    // dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<beginkaoshiForm*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // A failing check returns from the lambda at once. Without this guard the dialog would
        // then stay open and load() would not return.
        const auto closeAnyway = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        QCOMPARE(dialog->windowTitle(), QStringLiteral("开始考试"));
        QCOMPARE(dialog->Label3->text(), QStringLiteral("Zelbrin考试系统"));
        // A number is typed before giving up, so this also shows that a half-filled dialog starts
        // nothing.
        dialog->Text1->setText(QStringLiteral("s1"));
        QTest::mouseClick(dialog->Command2, Qt::LeftButton);
    });
    QVERIFY(!w.load());
    QVERIFY(!ProcessValues::SignInConfirmed);
    QCOMPARE(count(QStringLiteral("kaoshichengji")), 0);
    QVERIFY(Messages::recorded().isEmpty());
}

// Each row is refused for one reason: s1 has an old attempt on P1, P2 is not in the database, and
// s9 is unknown although P3 exists and has a question.
void tst_kaoshi::refusalsShowTheirMessageAndWriteNothing_data()
{
    QTest::addColumn<QString>("student");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("message");
    QTest::newRow("already sat") << QStringLiteral("s1") << QStringLiteral("P1")
                                 << QStringLiteral("你已经参加了本考题的考试！");
    QTest::newRow("paper deleted")
        << QStringLiteral("s1") << QStringLiteral("P2") << QStringLiteral("该考试已经被删除！");
    QTest::newRow("no student") << QStringLiteral("s9") << QStringLiteral("P3")
                                << QStringLiteral("没有这个学生！");
}

void tst_kaoshi::refusalsShowTheirMessageAndWriteNothing()
{
    QFETCH(QString, student);
    QFETCH(QString, paper);
    QFETCH(QString, message);
    addPaper(QStringLiteral("P3"));
    addQuestion(QStringLiteral("P1"), 1, {});
    addQuestion(QStringLiteral("P3"), 1, {});
    // This is the attempt that makes "already sat" true. It is also the single result row that the
    // count at the end expects in all three cases.
    Db::exec(QStringLiteral(
        "insert into kaoshichengji (id, studentid, shitimuluid) values ('old', 's1', 'P1')"));
    kaoshi w;
    // Signed in through the dialog with typed numbers and the Enter key.
    QTimer::singleShot(0, [student, paper] {
        auto* dialog = qobject_cast<beginkaoshiForm*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Whatever fails below, the dialog must not stay open.
        const auto closeAnyway = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTest::keyClicks(dialog->Text1, student);
        QTest::keyClicks(dialog->Text2, paper);
        dialog->Text2->setFocus();
        // The first Enter only moves the focus from the paper's number to the button; it takes a
        // second one to confirm.
        QTest::keyClick(dialog->Text2, Qt::Key_Return);
        QVERIFY(dialog->Command1->hasFocus());
        // Enter on the focused button confirms, as Space does.
        QTest::keyClick(dialog->Command1, Qt::Key_Return);
    });
    QVERIFY(!w.load());
    // True here, unlike after giving up: the sign-in was confirmed and the refusal came after it.
    QVERIFY(ProcessValues::SignInConfirmed);
    QCOMPARE(Messages::recorded(), QStringList{message});
    QCOMPARE(count(QStringLiteral("kaoshichengji")), 1);
    QCOMPARE(count(QStringLiteral("kaoshijilu")), 0);
}

void tst_kaoshi::firstQuestionShowsPaperStudentAndTexts()
{
    Question q;
    // RTF with its characters written as byte pairs in code page 936. The plain text expected
    // below comes out only if the font's charset is respected.
    q.text = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 "
             "\\'c8\\'fd\\'bd\\'c7\\'d0\\'ce}";
    addQuestion(QStringLiteral("P1"), 1, q);
    auto w = open();
    QVERIFY(w);
    QCOMPARE(w->kaoshirenxingming->text(), QStringLiteral("王小明"));
    QCOMPARE(w->nianji->text(), QStringLiteral("初二"));
    QCOMPARE(w->kebie->text(), QStringLiteral("数学"));
    QCOMPARE(w->kaoshishijian->text(), QStringLiteral("60"));
    QCOMPARE(w->kaoshiID->text(), w->attempt().attemptId());
    QCOMPARE(w->Label16->text(), QStringLiteral("(单选题)"));
    QCOMPARE(w->shitineirong->toPlainText().trimmed(), QStringLiteral("三角形"));
    QCOMPARE(w->wenti[1]->toPlainText().trimmed(), QStringLiteral("choice 2 of question 1"));
    // The arrays count from 0, so index 3 is the fourth choice and the last one offered; box, text
    // and label of the fifth must all be hidden.
    QVERIFY(!w->Check2[3]->isHidden());
    QVERIFY(w->Check2[4]->isHidden() && w->wenti[4]->isHidden() && w->Label21[4]->isHidden());
    // Frame6 belongs to choice questions and Frame5 to written answers, so one of the two is
    // hidden.
    QVERIFY(!w->Frame6->isHidden());
    QVERIFY(w->Frame5->isHidden());
    QVERIFY(!QFile::exists(ScratchDir::file(QStringLiteral("a.rtf"))));
    QVERIFY(w->sound->Command6->isHidden());
    // The paper's description is shown from its beginning.
    QCOMPARE(w->shitimiaoshu->text(), QStringLiteral("期中数学"));
    QCOMPARE(w->shitimiaoshu->cursorPosition(), 0);
    QCOMPARE(w->shitimiaoshu->toolTip(), QStringLiteral("期中数学"));
}

// Remaining time is counted in minutes of the clock, not in spans of 60 seconds. Started at
// 10:00:30, the exam still shows 60 at 10:00:59 and 59 one second later, because the hour reads
// 10:01, and it is over at 11:00:00 and not at 11:00:30.
void tst_kaoshi::clockBoundaries()
{
    addQuestion(QStringLiteral("P1"), 1, {});
    auto w = open(QDateTime(QDate(2026, 3, 4), QTime(10, 0, 30)));
    QVERIFY(w);
    QCOMPARE(w->shengyushijian->text(), QStringLiteral("60"));
    struct Step
    {
        QTime at;
        QString remaining;
        bool warning;
        bool locked;
        bool closed;
    };
    // The steps stand in pairs on both sides of each limit: the warning comes at 5 minutes, the
    // lock at 0 and the closing at -2. For example, 11:01:59 still counts as -1 and keeps the
    // window open.
    const QList<Step> steps{
        {QTime(10, 0, 59), QStringLiteral("60"), false, false, false},
        {QTime(10, 1, 0), QStringLiteral("59"), false, false, false},
        {QTime(10, 54, 59), QStringLiteral("6"), false, false, false},
        {QTime(10, 55, 0), QStringLiteral("5"), true, false, false},
        {QTime(10, 59, 59), QStringLiteral("1"), true, false, false},
        {QTime(11, 0, 0), QStringLiteral("0"), true, true, false},
        {QTime(11, 1, 59), QStringLiteral("-1"), true, true, false},
        {QTime(11, 2, 0), QStringLiteral("-2"), true, true, true},
    };
    for (const Step& step : steps) {
        Clock::setFixedTime(QDateTime(QDate(2026, 3, 4), step.at));
        w->Timer1_Timer();
        // The time goes into each failure text, since the loop would otherwise not tell which step
        // failed.
        const QString at = step.at.toString();
        QVERIFY2(w->shengyushijian->text() == step.remaining,
                 qPrintable(at + QLatin1Char(' ') + w->shengyushijian->text()));
        QVERIFY2(!w->Label15->isHidden() == step.warning, qPrintable(at));
        QVERIFY2(w->isTimeUp() == step.locked, qPrintable(at));
        QVERIFY2(w->Command2->isEnabled() == !step.locked, qPrintable(at));
        QVERIFY2(w->isVisible() == !step.closed, qPrintable(at));
    }
    QCOMPARE(
        w->Label15->text(),
        QStringLiteral("考试已经结束，本系统将在2分钟后自动关闭！请按“结束考试”按钮退出考试。"));
    // Closing at -2 hands the attempt in without the student doing anything.
    QVERIFY(w->attempt().isHandedIn());
    QVERIFY(w->resultWindow());
    // No box was ticked, and that costs a deduction: the total is -1 and not 0.
    QCOMPARE(w->resultWindow()->Label1->text(), QStringLiteral("本次考试选择题得分为：-1"));
    // The result window closes by itself after 5000 milliseconds; the test looks at the timer
    // instead of waiting for it.
    QCOMPARE(w->resultWindow()->closeTimer->interval(), 5000);
    QVERIFY(w->resultWindow()->closeTimer->isActive());
}

// With 0 minutes the end equals the start, so the first tick locks the exam without the clock
// moving. The two minutes of grace still apply: 9:01:59 counts as -1 and stays open, 9:02:00
// counts as -2 and closes.
void tst_kaoshi::zeroMinutePaperIsUpAtFirstTick()
{
    Db::exec(QStringLiteral("update shitimulu set kaoshishijian = 0"));
    addQuestion(QStringLiteral("P1"), 1, {});
    auto w = open(QDateTime(QDate(2026, 3, 4), QTime(9, 0, 0)));
    QVERIFY(w);
    w->Timer1_Timer();
    QVERIFY(w->isTimeUp());
    Clock::setFixedTime(QDateTime(QDate(2026, 3, 4), QTime(9, 1, 59)));
    w->Timer1_Timer();
    QVERIFY(w->isVisible());
    Clock::setFixedTime(QDateTime(QDate(2026, 3, 4), QTime(9, 2, 0)));
    w->Timer1_Timer();
    QVERIFY(!w->isVisible());
}

// A new tick replaces the old one, and choosing the ticked box again clears it, by mouse and by
// key alike.
void tst_kaoshi::singleChoiceRuleByMouseAndKeys()
{
    addQuestion(QStringLiteral("P1"), 1, {});
    auto w = open();
    QVERIFY(w);
    QTest::mouseClick(w->Check2[0], Qt::LeftButton);
    QVERIFY(w->Check2[0]->isChecked());
    QTest::mouseClick(w->Check2[1], Qt::LeftButton);
    QVERIFY(!w->Check2[0]->isChecked());
    QVERIFY(w->Check2[1]->isChecked());
    QTest::mouseClick(w->Check2[1], Qt::LeftButton); // the ticked box: none left
    for (QCheckBox* box : w->Check2)
        QVERIFY(!box->isChecked());

    // The keys are sent to two different fields to show that they work wherever the focus is. F3
    // takes the tick over from F1, and the focus is back on the question text afterwards.
    press(*w, Qt::Key_F1, w->kebie);
    press(*w, Qt::Key_F3, w->wenti[0]);
    QVERIFY(!w->Check2[0]->isChecked());
    QVERIFY(w->Check2[2]->isChecked());
    QVERIFY(w->shitineirong->hasFocus());
    press(*w, Qt::Key_F3);
    QVERIFY(!w->Check2[2]->isChecked());
}

// Ticks add up for this question type, and a key counts like a click: F4 belongs to index 3.
void tst_kaoshi::multipleChoiceTogglesAlone()
{
    Question multi;
    multi.type = QStringLiteral("多选题");
    addQuestion(QStringLiteral("P1"), 1, multi);
    auto w = open();
    QVERIFY(w);
    QTest::mouseClick(w->Check2[0], Qt::LeftButton);
    QTest::mouseClick(w->Check2[1], Qt::LeftButton);
    press(*w, Qt::Key_F4);
    QVERIFY(w->Check2[0]->isChecked() && w->Check2[1]->isChecked() && w->Check2[3]->isChecked());
}

void tst_kaoshi::fKeysOnlyForOfferedChoices()
{
    addQuestion(QStringLiteral("P1"), 1, {}); // four choices offered
    auto w = open();
    QVERIFY(w);
    // F5 and F6 stand for the fifth and sixth boxes, which are hidden here; a key must not tick
    // what the student cannot see.
    press(*w, Qt::Key_F5);
    press(*w, Qt::Key_F6);
    QVERIFY(!w->Check2[4]->isChecked() && !w->Check2[5]->isChecked());
    press(*w, Qt::Key_F4);
    QVERIFY(w->Check2[3]->isChecked());
    press(*w, Qt::Key_F7); // no answer box on a choice question
    QVERIFY(!w->wendatidaan->hasFocus());
}

void tst_kaoshi::openQuestionTakesWrittenAnswer()
{
    Question essay;
    // The blanks around the type are deliberate: the question must still be taken as an open one,
    // and its label shows the type without them.
    essay.type = QStringLiteral(" 问答题 ");
    // Six choices are marked as offered, yet F1 ticks nothing below, so the question's type
    // decides and not the number of choices.
    essay.offered = 6;
    addQuestion(QStringLiteral("P1"), 1, essay);
    addQuestion(QStringLiteral("P1"), 2, {});
    auto w = open();
    QVERIFY(w);
    QCOMPARE(w->Label16->text(), QStringLiteral("(问答题)"));
    QVERIFY(!w->Frame5->isHidden());
    QVERIFY(w->Frame6->isHidden());
    press(*w, Qt::Key_F1);
    QVERIFY(!w->Check2[0]->isChecked());
    press(*w, Qt::Key_F7);
    QVERIFY(w->wendatidaan->hasFocus());
    QTest::keyClicks(w->wendatidaan, QStringLiteral("abc"));
    press(*w, Qt::Key_F8, w->wendatidaan); // a command key typed in the box keeps the focus there
    QVERIFY(w->wendatidaan->hasFocus());
    QCOMPARE(w->wendatidaan->toPlainText(), QStringLiteral("abc"));
    // Page Down from the box to a choice question: the focus returns to the question.
    press(*w, Qt::Key_PageDown, w->wendatidaan);
    QCOMPARE(currentQuestion(*w), QStringLiteral("qP1-2"));
    QVERIFY(w->shitineirong->hasFocus());
}

void tst_kaoshi::pageUpOnFirstQuestionStoresAndStays()
{
    addQuestion(QStringLiteral("P1"), 1, {});
    addQuestion(QStringLiteral("P1"), 2, {});
    auto w = open();
    QVERIFY(w);
    QTest::mouseClick(w->Check2[2], Qt::LeftButton);
    // There is no question before the first, so the move leads nowhere, but it stores the tick all
    // the same, as the value read from the database shows.
    press(*w, Qt::Key_PageUp);
    QCOMPARE(currentQuestion(*w), QStringLiteral("qP1-1"));
    QVERIFY(w->Check2[2]->isChecked());
    QCOMPARE(
        Db::scalar(QStringLiteral("select xuanze3 from kaoshijilu where shitiid='qP1-1'")).toInt(),
        1);
    press(*w, Qt::Key_PageDown);
    QCOMPARE(currentQuestion(*w), QStringLiteral("qP1-2"));
    // The boxes were filled anew for question 2; a tick still standing here would be stored as its
    // answer.
    QVERIFY(!w->Check2[2]->isChecked());
    QTest::mouseClick(w->Command2, Qt::LeftButton); // past the last: stays
    QCOMPARE(currentQuestion(*w), QStringLiteral("qP1-2"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(currentQuestion(*w), QStringLiteral("qP1-1"));
    QVERIFY(w->Check2[2]->isChecked());
}

void tst_kaoshi::answersLockedOnceTimeIsUp()
{
    addQuestion(QStringLiteral("P1"), 1, {});
    addQuestion(QStringLiteral("P1"), 2, {});
    auto w = open(QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0)));
    QVERIFY(w);
    // Not stored yet at this point. The tick of the clock that ends the exam has to write it
    // before it locks the answers.
    QTest::mouseClick(w->Check2[1], Qt::LeftButton);
    Clock::setFixedTime(QDateTime(QDate(2026, 3, 4), QTime(11, 0, 0)));
    w->Timer1_Timer();
    QVERIFY(w->isTimeUp());
    QCOMPARE(
        Db::scalar(QStringLiteral("select xuanze2 from kaoshijilu where shitiid='qP1-1'")).toInt(),
        1);
    // Neither moving nor choosing works any more: the exam stays on question 1 and F1 changes no
    // box.
    press(*w, Qt::Key_PageDown);
    QCOMPARE(currentQuestion(*w), QStringLiteral("qP1-1"));
    press(*w, Qt::Key_F1);
    QVERIFY(!w->Check2[0]->isChecked());
    QVERIFY(w->Check2[1]->isHidden());
    QVERIFY(w->wendatidaan->isHidden());

    // The two minutes until the window closes write nothing: every machine
    // of the room ticks at once.
    const auto writes =
        TestDatabase::watchWrites({QStringLiteral("kaoshijilu"), QStringLiteral("kaoshichengji")});
    const int before = writes();
    // These are 11:00:20 to 11:01:20, all after the lock at 11:00 and before the closing at 11:02.
    for (int second : {20, 40, 60, 80}) {
        Clock::setFixedTime(QDateTime(QDate(2026, 3, 4), QTime(11, 0, 0).addSecs(second)));
        w->Timer1_Timer();
    }
    QCOMPARE(writes(), before);
}

void tst_kaoshi::handInRunsOnceWhenClockAndConfirmationRace()
{
    Question q;
    q.correct = {0, 1, 0, 0, 0, 0};
    addQuestion(QStringLiteral("P1"), 1, q);
    auto w = open(QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0)));
    QVERIFY(w);
    QTest::mouseClick(w->Check2[1], Qt::LeftButton); // right: 2 points, handed in without moving
    // Kept now so that the result can be looked up after the window has closed.
    const QString id = w->attempt().attemptId();

    // The clock closes the window while the confirmation is still open...
    Clock::setFixedTime(QDateTime(QDate(2026, 3, 4), QTime(11, 2, 0)));
    w->Timer1_Timer();
    QVERIFY(!w->isVisible());
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji where id=?"), {id})
                 .toDouble(),
             2.0);
    // A marker: scoring the attempt a second time would put the total back to 2, so 50 has to
    // survive everything that follows.
    Db::exec(QStringLiteral("update kaoshichengji set kaoshichengji = 50 where id=?"), {id});
    // ... and then the student answers Yes.
    Messages::setNextAnswers({true});
    QTest::keyClick(w->shitineirong, Qt::Key_F10);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("你确认结束考试吗？")});
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji where id=?"), {id})
                 .toDouble(),
             50.0);
    // A second hand-in would have opened another result window.
    int results = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        results += qobject_cast<showchengji*>(top) ? 1 : 0;
    QCOMPARE(results, 1);
    // A tick that was already queued finds nothing to do.
    w->Timer1_Timer();
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji where id=?"), {id})
                 .toDouble(),
             50.0);
}

void tst_kaoshi::confirmationNoKeepsExamRunning()
{
    addQuestion(QStringLiteral("P1"), 1, {});
    auto w = open();
    QVERIFY(w);
    // The queued answer is used up by the next confirmation, so each click on the button gets its
    // own: first No, then Yes.
    Messages::setNextAnswers({false});
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    QVERIFY(w->isVisible());
    QVERIFY(!w->attempt().isHandedIn());
    Messages::setNextAnswers({true});
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    QVERIFY(!w->isVisible());
    QVERIFY(w->attempt().isHandedIn());
}

void tst_kaoshi::tickStoresChangedAnswer()
{
    Question essay;
    essay.type = QStringLiteral("填空题");
    addQuestion(QStringLiteral("P1"), 1, essay);
    auto w = open();
    QVERIFY(w);
    // Changes the text without leaving the question, so no move can store it. The paper has one
    // question, which is why the selects below need no condition.
    w->wendatidaan->insertPlainText(QStringLiteral("北京"));
    QCOMPARE(Db::scalar(QStringLiteral("select wendatidaan from kaoshijilu")).toString(),
             QString());
    // The clock has not moved; the changed answer alone is the reason for this tick to write.
    w->Timer1_Timer();
    QCOMPARE(Db::scalar(QStringLiteral("select wendatidaan from kaoshijilu")).toString(),
             QStringLiteral("北京"));
    QVERIFY(w->isVisible());
    QVERIFY(!w->attempt().isHandedIn());
}

void tst_kaoshi::soundQuestionThenSilentOne()
{
    Question listening;
    listening.soundType = QStringLiteral("wav");
    // These bytes need not be playable, because the fake player does not decode them. What counts
    // is that the scratch file gets all of them.
    listening.sound = QByteArray("RIFF....WAVEfmt sound bytes");
    Question silent;
    // A sound type of blanks alone has to count as no sound.
    silent.soundType = QStringLiteral("   ");
    addQuestion(QStringLiteral("P1"), 1, listening);
    addQuestion(QStringLiteral("P1"), 2, silent);
    auto w = open();
    QVERIFY(w);
    // The player that the window made for itself, caught by the fakes that init() put in place.
    MediaPlayerFake* player = m_players->last();
    QVERIFY(player);
    const QString scratch = ScratchDir::file(QStringLiteral("1.wav"));
    QCOMPARE(player->fileName(), scratch);
    QVERIFY(!player->autoStart());
    QCOMPARE(QFile(scratch).size(), listening.sound.size());
    QVERIFY(!w->sound->Command6->isHidden() && !w->sound->Frame7->isHidden());
    QCOMPARE(player->volume(), -500);
    // The division is between whole numbers: 65535 / 4 gives 16383, so the speaker stands at
    // 32766.
    QCOMPARE(m_mixers->last()->volumes.value(Mixer::Line::Speaker), 2 * (65535 / 4));

    press(*w, Qt::Key_F8);
    QVERIFY(player->isPlaying());
    // The slider holds the volume with its sign turned round: 2000 on the slider becomes -2000 on
    // the player.
    w->sound->mediaVolume->setValue(2000);
    QCOMPARE(player->volume(), -2000);
    press(*w, Qt::Key_PageDown); // the move stops the sound
    QVERIFY(!player->isPlaying());
    QCOMPARE(player->fileName(), QString());
    QVERIFY(w->sound->Command6->isHidden() && w->sound->Frame7->isHidden() && player->isHidden());
    // Empties the record first, so that it would show F8 or F9 reaching the player on a question
    // without sound.
    player->clearCalls();
    press(*w, Qt::Key_F8);
    press(*w, Qt::Key_F9);
    QVERIFY(player->calls().isEmpty());
    press(*w, Qt::Key_PageUp);
    // The student's volume is kept across questions instead of going back to the first setting.
    QCOMPARE(w->sound->mediaVolume->value(), 2000);
}

void tst_kaoshi::emptyChoiceTextShowsEmpty()
{
    addQuestion(QStringLiteral("P1"), 1, {});
    // Changed before the window loads the question. Neither a NULL nor a text that is no RTF may
    // show up, while choice 2 keeps its text for comparison.
    Db::exec(QStringLiteral("update shiti set shitixuanze3 = NULL, shitixuanze4 = 'short'"));
    auto w = open();
    QVERIFY(w);
    QCOMPARE(w->wenti[1]->toPlainText().trimmed(), QStringLiteral("choice 2 of question 1"));
    QCOMPARE(w->wenti[2]->toPlainText(), QString());
    QCOMPARE(w->wenti[3]->toPlainText(), QString());
}

void tst_kaoshi::addedMinutesMoveTheEndAtTheNextTick()
{
    addQuestion(QStringLiteral("P1"), 1, {});
    auto w = open(QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0)));
    QVERIFY(w);
    QCOMPARE(w->jieshushijian1->text(), QStringLiteral("2026-03-04 11:00:00"));
    // The minutes are added in the database behind the window's back; the window learns of them at
    // its next tick.
    Db::exec(QStringLiteral("update kaoshichengji set jiashifenzhong = 10"));
    Clock::setFixedTime(QDateTime(QDate(2026, 3, 4), QTime(10, 30, 0)));
    w->Timer1_Timer();
    QCOMPARE(w->jieshushijian1->text(), QStringLiteral("2026-03-04 11:10:00"));
    // The end is now 11:10, and from 10:30 that leaves 40 minutes.
    QCOMPARE(w->shengyushijian->text(), QStringLiteral("40"));
    // Past the paper's own hour the exam goes on.
    Clock::setFixedTime(QDateTime(QDate(2026, 3, 4), QTime(11, 5, 0)));
    w->Timer1_Timer();
    QVERIFY(!w->isTimeUp());
}

void tst_kaoshi::attemptGoingOnAfterItsEndIsHandedInAtOnce()
{
    Question q;
    q.correct = {0, 1, 0, 0, 0, 0};
    addQuestion(QStringLiteral("P1"), 1, q);
    {
        auto w = open(QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0)));
        QVERIFY(w);
        QTest::mouseClick(w->Check2[1], Qt::LeftButton);
        // Without this call the answer would be in memory alone and would be lost with the window.
        w->Timer1_Timer(); // the tick's copy of the tick
        // The machine dies: its window goes without handing in.
        QVERIFY(!w->attempt().isHandedIn());
        w.reset();
    }
    // With this field set, a second sign-in continues the attempt instead of being refused as
    // already sat.
    Db::exec(QStringLiteral("update kaoshichengji set jixuxukeren = '王老师'"));
    // open() is not used here because it shows the window and waits for it to become active, while
    // this attempt is over as soon as it is loaded.
    auto again = std::make_unique<kaoshi>();
    Clock::setFixedTime(QDateTime(QDate(2026, 3, 4), QTime(12, 0, 0)));
    again->shitimuluid->setText(QStringLiteral("P1"));
    again->kaoshirenxuehao->setText(QStringLiteral("s1"));
    QVERIFY(again->MyConndb());
    // The start time is still that of the first window, so the attempt was continued and not begun
    // anew. It ended at 11:00, an hour before the clock's 12:00.
    QCOMPARE(again->kaishishijian1->text(), QStringLiteral("2026-03-04 10:00:00"));
    // The hand-in does not have to be done when MyConndb() returns, so the event loop is given
    // time to do it.
    QTRY_VERIFY(again->resultWindow());
    QVERIFY(again->attempt().isHandedIn());
    // The 2 points come from the answer that the first window stored before it went.
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji")).toDouble(), 2.0);
}

void tst_kaoshi::examGoesOnWhileTheDatabaseIsAway()
{
    // The first two questions take written answers and are visited before the loss; the third is
    // not shown, so that it can be asked for while the database is away.
    Question written;
    written.type = QStringLiteral("填空题");
    addQuestion(QStringLiteral("P1"), 1, written);
    addQuestion(QStringLiteral("P1"), 2, written);
    addQuestion(QStringLiteral("P1"), 3, {});
    auto w = open(QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0)));
    QVERIFY(w);
    const QString file = KeptAnswers::fileOf(w->attempt().attemptId());
    // Both questions are shown and answered once while the database is there, which is what makes
    // them available later without it.
    QTest::keyClicks(w->wendatidaan, QStringLiteral("a"));
    press(*w, Qt::Key_PageDown, w->wendatidaan);
    QTest::keyClicks(w->wendatidaan, QStringLiteral("b"));
    press(*w, Qt::Key_PageUp, w->wendatidaan);
    QCOMPARE(w->wendatidaan->toPlainText(), QStringLiteral("a"));

    LosingTheDatabase::takeAway(*m_db);
    QTest::keyClicks(w->wendatidaan, QStringLiteral("c"));
    Clock::setFixedTime(QDateTime(QDate(2026, 3, 4), QTime(10, 1, 0)));
    // This tick tries to store the "c" and so meets the loss. The window then says that it is
    // reconnecting, and the answers go into the file on the machine's own disk.
    w->Timer1_Timer();
    QVERIFY(w->isAway());
    QVERIFY(w->lianjie->isVisible());
    QVERIFY(w->lianjie->text().contains(QStringLiteral("正在重新连接")));
    QVERIFY(QFile::exists(file));
    // The questions shown before can be shown again and answered; one never
    // shown waits for the database.
    press(*w, Qt::Key_PageDown, w->wendatidaan);
    QCOMPARE(currentQuestion(*w), QStringLiteral("qP1-2"));
    QCOMPARE(w->wendatidaan->toPlainText(), QStringLiteral("b"));
    QTest::keyClicks(w->wendatidaan, QStringLiteral("d"));
    press(*w, Qt::Key_PageDown, w->wendatidaan);
    QCOMPARE(currentQuestion(*w), QStringLiteral("qP1-2"));
    QVERIFY(w->lianjie->text().contains(QStringLiteral("还没有显示过")));
    QCOMPARE(w->wendatidaan->toPlainText(), QStringLiteral("bd"));
    // Handing in waits for the database, with the window kept.
    Messages::setNextAnswers({true});
    press(*w, Qt::Key_F10, w->wendatidaan);
    QVERIFY(w->isVisible());
    QVERIFY(!w->attempt().isHandedIn());
    QVERIFY(w->lianjie->text().contains(QStringLiteral("连接恢复后自动交卷")));
    QVERIFY(!w->resultWindow());

    LosingTheDatabase::bringBack();
    // Starts the window's reconnect timer with no delay, so the test does not have to wait for its
    // normal interval.
    w->chonglian->start(0);
    // The student does nothing more: the confirmed hand-in was waiting and goes through once the
    // connection is back.
    QTRY_VERIFY(w->resultWindow());
    QVERIFY(w->attempt().isHandedIn());
    QVERIFY(!w->isVisible());
    // The file may go once the answers are in the database; what it held is checked next.
    QVERIFY(!QFile::exists(file));
    // "a" was typed before the loss and "c" during it, so both parts have to arrive as one text;
    // in the same way "b" and "d" give "bd".
    QCOMPARE(Db::scalar(QStringLiteral("select wendatidaan from kaoshijilu where shitiid='qP1-1'"))
                 .toString(),
             QStringLiteral("ac"));
    QCOMPARE(Db::scalar(QStringLiteral("select wendatidaan from kaoshijilu where shitiid='qP1-2'"))
                 .toString(),
             QStringLiteral("bd"));
    // Still one attempt: reconnecting continued the old one and did not start another.
    QCOMPARE(count(QStringLiteral("kaoshichengji")), 1);
    QVERIFY(Db::scalar(QStringLiteral("select jiaojuanshijian from kaoshichengji")).isValid());
}

// Unlike a run without a display, these tests need a QApplication, because they show widgets and
// send them keys and clicks.
QTEST_MAIN(tst_kaoshi)
#include "tst_kaoshi.moc"
