// The grading window driven as a teacher drives it: moves between questions,
// typed scores, the two questions of finishing, and what the database holds
// afterwards.
#include "GradingFixture.h"
#include "TestDatabase.h"
#include "Typing.h"

#include "common/db/Database.h"
#include "common/ui/DataGrid.h"
#include "common/ui/RichTextField.h"
#include "common/ui/SoundControls.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/grading/chaxunkaoshiform.h"
#include "examadmin/grading/pingjuan.h"
#include "examadmin/shell/AdminWindows.h"
#include "tests/fakes/MediaPlayerFake.h"
#include "tests/fakes/MixerFake.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace GradingFixture;

// Qt Test runs init before and cleanup after every test function and every data row, so each case
// starts from the same exam E1 with stored scores 2, 0 and 3. The tests click the window's
// buttons, then compare what it shows with what a direct query reads from the database. Scores
// reach the database in two ways: moving stores the question being left, and finishing stores the
// last one together with the total.
class tst_pingjuan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensFromTheResultsListWithHeader();
    void walksInPaperOrder();
    void panelsAndOfferedChoiceRows_data();
    void panelsAndOfferedChoiceRows();
    void typedScoreShownAgainAfterMovingAway();
    void scoreInWordsRefused_data();
    void scoreInWordsRefused();
    void finishing_data();
    void finishing();
    void noKeepsScoresStoredByMoving();
    void loadFailuresCloseTheWindow_data();
    void loadFailuresCloseTheWindow();
    void missingStudentAndQuestionStillGrade();
    void secondTeacherIsNotOverwritten();
    void scoreChangedElsewhereIsShownNotOverwritten();
    void oneWindowServesTheNextExam();
    void soundOnlyForQuestionsWithSound();

private:
    // The grading window on exam E1, opened as the results window opens it.
    pingjuan* open(const QString& attempt = QStringLiteral("E1"));
    static void typeScore(pingjuan* w, const QString& text);

    // The fakes and the database are held by pointer so that cleanup can drop them in a chosen
    // order, after the windows are gone, and init can build new ones for the next case.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FakeMediaPlayers> m_players;
    std::unique_ptr<FakeMixers> m_mixers;
    // These three hold the ids that addQuestion returns. The same id is the key of the question in
    // shiti and the shitiid of its answer in kaoshijilu, so the tests use it to change the
    // question bank and to read back a score.
    QString m_choice;   // 单选题 offering two choices
    QString m_essay;    // 问答题
    QString m_multiple; // 多选题 offering four choices
};

// Builds paper P1 with three questions and one sitting of it by student s1. Recording starts
// before any window opens, so a message raised while loading is caught as well.
void tst_pingjuan::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_players = std::make_unique<FakeMediaPlayers>();
    m_mixers = std::make_unique<FakeMixers>();
    Messages::startRecording();
    addStudent(QStringLiteral("s1"), QStringLiteral("王小明"), QStringLiteral("初二"),
               QStringLiteral("3班"));
    ExamFixture::addPaper(QStringLiteral("P1"));
    ExamFixture::Question choice;
    // With two choices offered, rows three to six have to be hidden, which
    // panelsAndOfferedChoiceRows checks.
    choice.offered = 2;
    m_choice = ExamFixture::addQuestion(QStringLiteral("P1"), 1, choice);
    ExamFixture::Question essay;
    essay.type = QStringLiteral("问答题");
    essay.offered = 0;
    m_essay = ExamFixture::addQuestion(QStringLiteral("P1"), 2, essay);
    ExamFixture::Question multiple;
    multiple.type = QStringLiteral("多选题");
    m_multiple = ExamFixture::addQuestion(QStringLiteral("P1"), 3, multiple);
    // Choices 1 and 3 are right, while the answer stored below ticks 1, 2 and 3. The two sets
    // differ at choice 2, so a test can tell the column of right answers from the column of the
    // student's ticks.
    Db::exec(
        QStringLiteral("update shiti set shifouzhengque1 = 1, shifouzhengque3 = 1 where id = ?"),
        {m_multiple});
    Db::exec(QStringLiteral("update shiti set wendatizhengquedaan = '光合作用' where id = ?"),
             {m_essay});

    Result r;
    r.id = QStringLiteral("E1");
    // The total equals the stored scores of the three answers, 2 + 0 + 3. Tests that expect
    // nothing to be written compare against this 5.
    r.score = 5;
    addResult(r);
    // Stored out of paper order: the essay first, the choice last.
    Answer a2{m_essay, 20, 0.0, {0, 0, 0, 0, 0, 0}, QStringLiteral("植物用阳光制造养分")};
    // The instructions text differs for each answer, so walksInPaperOrder can recognise the
    // question by it as well as by its order number.
    a2.instructions = QStringLiteral("简答");
    addAnswer(QStringLiteral("E1"), a2);
    Answer a3{m_multiple, 30, 3.0, {1, 1, 1, 0, 0, 0}};
    a3.instructions = QStringLiteral("多选");
    addAnswer(QStringLiteral("E1"), a3);
    // The order numbers are 10, 20 and 30, not the positions 1, 2 and 3 in the paper. The window
    // shows these numbers in paixu, and they decide the sequence of the walk.
    Answer a1{m_choice, 10, 2.0, {1, 0, 0, 0, 0, 0}};
    a1.instructions = QStringLiteral("单选");
    addAnswer(QStringLiteral("E1"), a1);
}

// The windows close first, while the players, the mixers and the database they were opened with
// still exist.
void tst_pingjuan::cleanup()
{
    closeWindows();
    m_players.reset();
    m_mixers.reset();
    m_db.reset();
}

// Fills in the paper, the student and the exam before calling MyConndb, because loading starts
// from those three boxes. When a grading window is already open the same one comes back and loads
// the new exam, as oneWindowServesTheNextExam relies on. After a failed load the window returned
// is no longer visible.
pingjuan* tst_pingjuan::open(const QString& attempt)
{
    auto* w = static_cast<pingjuan*>(
        AdminWindows::open(QStringLiteral("pingjuan"),
                           [](QWidget* parent) -> QWidget* { return new pingjuan(parent); }));
    w->shitimuluid->setText(QStringLiteral("P1"));
    w->kaoshirenxuehao->setText(QStringLiteral("s1"));
    w->kaoshiID->setText(attempt);
    w->MyConndb();
    return w;
}

// Replaces the whole content of the score box through key events, as a teacher would. With an
// empty text only the deletion happens, which leaves the box empty. Nothing is stored yet: that
// takes a click on one of the move buttons or on Command3.
void tst_pingjuan::typeScore(pingjuan* w, const QString& text)
{
    w->zongdefen->selectAll();
    QTest::keyClick(w->zongdefen, Qt::Key_Backspace);
    typeText(w->zongdefen, text);
}

void tst_pingjuan::opensFromTheResultsListWithHeader()
{
    // The clock is fixed before the results window opens, so what that window lists does not
    // depend on the day the test runs.
    Clock::setFixedTime(QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
    AdminWindows::open(QStringLiteral("chaxunkaoshiform"),
                       [](QWidget* parent) -> QWidget* { return new chaxunkaoshiform(parent); });
    auto* results = AdminWindows::find<chaxunkaoshiform>();
    QVERIFY(results);
    QCOMPARE(results->DataGrid1->model()->rowCount(), 1);
    // No row is selected first: the list holds a single result, and the button acts on that one.
    QTest::mouseClick(results->Command2, Qt::LeftButton);
    auto* w = AdminWindows::find<pingjuan>();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("试卷"));
    QCOMPARE(w->kaoshiID->text(), QStringLiteral("E1"));
    QCOMPARE(w->kaoshirenxuehao->text(), QStringLiteral("s1"));
    QCOMPARE(w->shitimuluid->text(), QStringLiteral("P1"));
    QCOMPARE(w->shitimiaoshu->text(), QStringLiteral("期中数学"));
    QCOMPARE(w->kebie->text(), QStringLiteral("数学"));
    QCOMPARE(w->kaoshileixing->text(), QStringLiteral("期中考试"));
    QCOMPARE(w->kaoshifaqidanwei->text(), QStringLiteral("教务处"));
    QCOMPARE(w->kaoshizhixingdanwei->text(), QStringLiteral("初二年级"));
    QCOMPARE(w->kaoshirenxingming->text(), QStringLiteral("王小明"));
    QCOMPARE(w->nianji->text(), QStringLiteral("初二"));
    QCOMPARE(w->banji->text(), QStringLiteral("3班"));
    // The exam id stays in a hidden box. It has its text, as checked above, but the teacher does
    // not see it.
    QVERIFY(w->kaoshiID->isHidden());
    QVERIFY(w->zongdefen->isReadOnly() == false);
    QVERIFY(w->meigexuanzedefen->isReadOnly());
}

// Each pass notes the question before clicking, so the fourth entry shows the effect of the third
// click, made on the last question. The loop clicks there twice, and a single step back still
// leads to 20, so clicks at the end are not counted up.
void tst_pingjuan::walksInPaperOrder()
{
    pingjuan* w = open();
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        seen << w->paixu->text() + QLatin1Char('/') + w->timushuoming->toPlainText();
        QTest::mouseClick(w->Command2, Qt::LeftButton);
    }
    // 下一题 on the last question stays there.
    QCOMPARE(seen, (QStringList{QStringLiteral(" 10/单选"), QStringLiteral(" 20/简答"),
                                QStringLiteral(" 30/多选"), QStringLiteral(" 30/多选")}));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(w->paixu->text(), QStringLiteral(" 20"));
}

// The column moves is the number of clicks on Command2 needed to reach the question. The column
// scores joins three boxes with bars: points per choice, deduction per wrong choice and the
// question's score, each number with a leading space. The first two are the same for all three
// questions, and only the last one changes.
void tst_pingjuan::panelsAndOfferedChoiceRows_data()
{
    QTest::addColumn<int>("moves");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("choicePanel");
    QTest::addColumn<QList<bool>>("rowsShown");
    QTest::addColumn<QList<bool>>("correct");
    QTest::addColumn<QList<bool>>("ticked");
    QTest::addColumn<QString>("scores");

    // No right answer is set in the bank for this question, so the correct column stays empty
    // although the student ticked choice 1.
    QTest::newRow("single choice, two offered")
        << 0 << QStringLiteral("(单选题)") << true
        << QList<bool>{true, true, false, false, false, false}
        << QList<bool>{false, false, false, false, false, false}
        << QList<bool>{true, false, false, false, false, false} << QStringLiteral(" 2| 1| 2");
    QTest::newRow("essay") << 1 << QStringLiteral("(问答题)") << false
                           << QList<bool>{false, false, false, false, false, false}
                           << QList<bool>{false, false, false, false, false, false}
                           << QList<bool>{false, false, false, false, false, false}
                           << QStringLiteral(" 2| 1| 0");
    QTest::newRow("multiple choice, bank flags beside the ticks")
        << 2 << QStringLiteral("(多选题)") << true
        << QList<bool>{true, true, true, true, false, false}
        << QList<bool>{true, false, true, false, false, false}
        << QList<bool>{true, true, true, false, false, false} << QStringLiteral(" 2| 1| 3");
}

// Rows are checked with isHidden and the frames with isVisible. A child of a hidden frame is never
// visible, so isVisible would pass for the essay whatever the rows' own state; isHidden shows that
// each row was itself hidden.
void tst_pingjuan::panelsAndOfferedChoiceRows()
{
    QFETCH(int, moves);
    QFETCH(QString, label);
    QFETCH(bool, choicePanel);
    QFETCH(QList<bool>, rowsShown);
    QFETCH(QList<bool>, correct);
    QFETCH(QList<bool>, ticked);
    QFETCH(QString, scores);

    pingjuan* w = open();
    for (int i = 0; i < moves; ++i)
        QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(w->Label16->text(), label);
    QCOMPARE(w->Frame6->isVisible(), choicePanel);
    QCOMPARE(w->Frame5->isVisible(), !choicePanel);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(!w->Label1[i]->isHidden(), rowsShown[i]);
        QCOMPARE(!w->wenti[i]->isHidden(), rowsShown[i]);
        QCOMPARE(!w->Check1[i]->isHidden(), rowsShown[i]);
        QCOMPARE(!w->Check2[i]->isHidden(), rowsShown[i]);
        QCOMPARE(w->Check1[i]->isChecked(), correct[i]);
        QCOMPARE(w->Check2[i]->isChecked(), ticked[i]);
    }
    QCOMPARE(w->meigexuanzedefen->text() + QLatin1Char('|') + w->meigecuowujianfen->text() +
                 QLatin1Char('|') + w->zongdefen->text(),
             scores);
    if (!choicePanel) {
        QCOMPARE(w->wendatidaan->toPlainText(), QStringLiteral("植物用阳光制造养分"));
        QCOMPARE(w->wendatizhengquedaan->toPlainText(), QStringLiteral("光合作用"));
    } else {
        // The wording of the first choice is looked for with contains, so text around it does not
        // matter.
        QVERIFY(w->wenti[0]->toPlainText().contains(QStringLiteral("choice 1")));
    }
    // A click on a mark changes nothing: both columns are read-only.
    QTest::mouseClick(w->Check2[0], Qt::LeftButton);
    QCOMPARE(w->Check2[0]->isChecked(), ticked[0]);
}

// Goes away from the essay and back three times, since a score has to survive both the write and
// the way it is shown again. The box shows the number with a leading space, and .5 comes back as "
// .5" without a zero in front.
void tst_pingjuan::typedScoreShownAgainAfterMovingAway()
{
    pingjuan* w = open();
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    typeScore(w, QStringLiteral("12"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(w->paixu->text(), QStringLiteral(" 30"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(w->zongdefen->text(), QStringLiteral(" 12"));
    // The query names only the question, which is enough while E1 is the only exam with answers. A
    // test with a second exam must add kaoshiid, as oneWindowServesTheNextExam does.
    QCOMPARE(value(QStringLiteral("select zongdefen from kaoshijilu where shitiid = ?"), {m_essay})
                 .toDouble(),
             12.0);
    typeScore(w, QStringLiteral("8.5"));
    // From the essay, Command1 leads to the first question and stores 8.5, and Command2 returns,
    // so the box is filled again from the stored value.
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(w->zongdefen->text(), QStringLiteral(" 8.5"));
    typeScore(w, QStringLiteral(".5"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(w->zongdefen->text(), QStringLiteral(" .5"));
}

// Three inputs that are not a complete number: Chinese numerals, digits followed by a unit, and
// nothing at all. The empty box is refused here because the essay has a stored score of 0; a
// question stored without a score may stay empty, see missingStudentAndQuestionStillGrade.
void tst_pingjuan::scoreInWordsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("numerals") << QStringLiteral("八十");
    QTest::newRow("number and unit") << QStringLiteral("85分");
    QTest::newRow("emptied") << QString();
}

void tst_pingjuan::scoreInWordsRefused()
{
    QFETCH(QString, typed);
    pingjuan* w = open();
    QTest::mouseClick(w->Command2, Qt::LeftButton); // the essay, stored score 0
    const QString paixuShown = w->paixu->text();
    typeScore(w, typed);
    // Moving on is refused at the score box: nothing written, same question.
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(w->paixu->text(), paixuShown);
    QCOMPARE(w->zongdefen->text(), typed);
    // focusWidget gives the child of this window that holds or would get the focus, so the check
    // does not need the window to be active on the desktop.
    QCOMPARE(w->focusWidget(), w->zongdefen);
    // The refusal is explained in the tool tip of the box, not in a message, which is why the
    // recorded messages stay empty further down.
    QVERIFY(!w->zongdefen->toolTip().isEmpty());
    QCOMPARE(value(QStringLiteral("select zongdefen from kaoshijilu where shitiid = ?"), {m_essay})
                 .toDouble(),
             0.0);
    // So is finishing: no question asked, the window stays, the total too.
    Messages::setNextAnswers({true, true});
    // Both answers are queued as yes, so if the questions were asked, finishing would go through
    // and the checks below would fail. The score is checked before anything is asked.
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    QVERIFY(Messages::recorded().isEmpty());
    QVERIFY(w->isVisible());
    QCOMPARE(
        value(QStringLiteral("select kaoshichengji from kaoshichengji where id = 'E1'")).toDouble(),
        5.0);
    // Corrected, it goes through.
    typeScore(w, QStringLiteral("80"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(value(QStringLiteral("select zongdefen from kaoshijilu where shitiid = ?"), {m_essay})
                 .toDouble(),
             80.0);
}

// The column answers holds one reply for each question expected. After a no to the first question
// the second is not asked, so that row queues a single reply and expects a single message. The
// closing message shows the total with the same leading space as the score boxes.
void tst_pingjuan::finishing_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("graded");
    QTest::addColumn<QStringList>("shown");

    const QString q1 = QStringLiteral("是否保存评卷后的成绩？");
    const QString q2 = QStringLiteral("是否将本试卷设置为已经评卷完毕？");
    // The essay gets 9 by moving; the last question's typed 4 counts too:
    // 2 + 9 + 4.
    QTest::newRow("yes, yes") << QList<bool>{true, true} << 15.0 << QStringLiteral("是")
                              << QStringList{q1, q2, QStringLiteral("本次考试选择题得分为： 15")};
    QTest::newRow("yes, no leaves the graded mark")
        << QList<bool>{true, false} << 15.0 << QStringLiteral("否")
        << QStringList{q1, q2, QStringLiteral("本次考试选择题得分为： 15")};
    QTest::newRow("no") << QList<bool>{false} << 5.0 << QStringLiteral("否") << QStringList{q1};
}

// The last question is finished without moving off it, so its typed 4 replaces the stored 3 only
// through the finishing step.
void tst_pingjuan::finishing()
{
    QFETCH(QList<bool>, answers);
    QFETCH(double, total);
    QFETCH(QString, graded);
    QFETCH(QStringList, shown);

    pingjuan* w = open();
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    typeScore(w, QStringLiteral("9"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    typeScore(w, QStringLiteral("4"));
    Messages::setNextAnswers(answers);
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), shown);
    QVERIFY(!w->isVisible());
    // Closing hides the window at once, but the object may go later through the event loop.
    // QTRY_VERIFY keeps processing events until the window can no longer be found or its time runs
    // out.
    QTRY_VERIFY(!AdminWindows::find<pingjuan>());
    QCOMPARE(
        value(QStringLiteral("select kaoshichengji from kaoshichengji where id = 'E1'")).toDouble(),
        total);
    QCOMPARE(value(QStringLiteral("select shifoupingjuan from kaoshichengji where id = 'E1'"))
                 .toString(),
             graded);
    // The essay's score was stored by moving, whatever the answer.
    QCOMPARE(value(QStringLiteral("select zongdefen from kaoshijilu where shitiid = ?"), {m_essay})
                 .toDouble(),
             9.0);
}

// Shows the two ways of storing side by side. After the no, question 1 keeps the 1.5 stored by
// moving while the 7 typed for the essay is lost. The scores now add up to 4.5, yet the exam's
// total remains 5, because only a confirmed finish writes it.
void tst_pingjuan::noKeepsScoresStoredByMoving()
{
    pingjuan* w = open();
    typeScore(w, QStringLiteral("1.5"));
    QTest::mouseClick(w->Command2, Qt::LeftButton); // stores 1.5 for question 1
    typeScore(w, QStringLiteral("7"));              // never stored
    Messages::setNextAnswers({false});
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    QCOMPARE(value(QStringLiteral("select zongdefen from kaoshijilu where shitiid = ?"), {m_choice})
                 .toDouble(),
             1.5);
    QCOMPARE(value(QStringLiteral("select zongdefen from kaoshijilu where shitiid = ?"), {m_essay})
                 .toDouble(),
             0.0);
    QCOMPARE(
        value(QStringLiteral("select kaoshichengji from kaoshichengji where id = 'E1'")).toDouble(),
        5.0);
}

// E9 has neither a result nor answers. In the second row the answers of E1 exist but the paper's
// own record is deleted before the window opens.
void tst_pingjuan::loadFailuresCloseTheWindow_data()
{
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<bool>("deletePaper");
    QTest::addColumn<QString>("message");
    QTest::newRow("no answer rows")
        << QStringLiteral("E9") << false << QStringLiteral("该考试没有纪录！");
    QTest::newRow("paper gone") << QStringLiteral("E1") << true
                                << QStringLiteral("试题已经不存在！无法阅卷！");
}

void tst_pingjuan::loadFailuresCloseTheWindow()
{
    QFETCH(QString, attempt);
    QFETCH(bool, deletePaper);
    QFETCH(QString, message);
    if (deletePaper)
        Db::exec(QStringLiteral("delete from shitimulu where id = 'P1'"));
    // QPointer turns null when the window is destroyed after open has returned, so a window that
    // is only closed and one already deleted both pass the check below.
    QPointer<pingjuan> w = open(attempt);
    QCOMPARE(Messages::recorded(), QStringList{message});
    QVERIFY(!w || !w->isVisible());
    QCOMPARE(
        value(QStringLiteral("select kaoshichengji from kaoshichengji where id = 'E1'")).toDouble(),
        5.0);
}

// Removes the student and the essay from their tables and clears the score of the last question.
// The answers stay, and they are enough to grade: the student's name and grade are blank, and the
// essay is shown by its stored answer alone.
void tst_pingjuan::missingStudentAndQuestionStillGrade()
{
    Db::exec(QStringLiteral("delete from student where id = 's1'"));
    Db::exec(QStringLiteral("delete from shiti where id = ?"), {m_essay});
    Db::exec(QStringLiteral("update kaoshijilu set zongdefen = null where shitiid = ?"),
             {m_multiple});
    pingjuan* w = open();
    QCOMPARE(w->kaoshirenxuehao->text(), QStringLiteral("s1"));
    QCOMPARE(w->kaoshirenxingming->text(), QString());
    QCOMPARE(w->nianji->text(), QString());
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(w->Label16->text(), QStringLiteral("(试题已经不存在)"));
    // A question that is no longer in the bank has no type to choose a panel by. The panel for
    // written answers is used, so its text can still be read and scored.
    QVERIFY(w->Frame5->isVisible());
    QCOMPARE(w->wendatidaan->toPlainText(), QStringLiteral("植物用阳光制造养分"));
    typeScore(w, QStringLiteral("6"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    // The question without a score shows an empty box and adds nothing.
    QCOMPARE(w->zongdefen->text(), QString());
    Messages::setNextAnswers({true, true});
    // The empty box is stored as 0 when finishing: 2 + 6 + 0.
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    QCOMPARE(
        value(QStringLiteral("select kaoshichengji from kaoshichengji where id = 'E1'")).toDouble(),
        8.0);
}

// The window has read all scores before the other connection changes one. The teacher never visits
// the question changed, so finishing has to compare every answer with what was loaded, not just
// the one on show.
void tst_pingjuan::secondTeacherIsNotOverwritten()
{
    pingjuan* w = open();
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    typeScore(w, QStringLiteral("9"));
    // Another teacher grades the same exam meanwhile and stores the
    // multiple-choice question's score.
    QVERIFY(m_db->openSecond(QStringLiteral("other")).isEmpty());
    // The connection is fetched as a temporary, so this statement leaves no handle behind when
    // closeNamed closes it.
    Db::exec(QSqlDatabase::database(QStringLiteral("other")),
             QStringLiteral("update kaoshijilu set zongdefen = 1 where shitiid = ?"), {m_multiple});
    Db::closeNamed(QStringLiteral("other"));

    Messages::setNextAnswers({true, true});
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    const QStringList shown = Messages::recorded();
    // Two of the messages are the questions, both answered yes. The third reports the conflict in
    // place of the total.
    QCOMPARE(shown.size(), 3);
    QVERIFY2(shown.last().contains(QStringLiteral("已被其他人修改")), qPrintable(shown.last()));
    QVERIFY(shown.last().contains(QStringLiteral("没有保存")));
    // Nothing of the finishing step is stored, not even the essay's 9.
    QCOMPARE(
        value(QStringLiteral("select kaoshichengji from kaoshichengji where id = 'E1'")).toDouble(),
        5.0);
    QCOMPARE(value(QStringLiteral("select shifoupingjuan from kaoshichengji where id = 'E1'"))
                 .toString(),
             QStringLiteral("否"));
    QCOMPARE(value(QStringLiteral("select zongdefen from kaoshijilu where shitiid = ?"), {m_essay})
                 .toDouble(),
             0.0);
    // The other teacher's 1 remains. The window neither puts back the 3 it had loaded nor undoes
    // the foreign change.
    QCOMPARE(
        value(QStringLiteral("select zongdefen from kaoshijilu where shitiid = ?"), {m_multiple})
            .toDouble(),
        1.0);
}

// Here the conflict is on the question being left, so it is found by moving. The typed 9 is
// dropped and the stored 5 is loaded. From then on 5 is the value the window compares with, which
// is why the same 9 is accepted at the second try.
void tst_pingjuan::scoreChangedElsewhereIsShownNotOverwritten()
{
    pingjuan* w = open();
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QVERIFY(m_db->openSecond(QStringLiteral("other")).isEmpty());
    Db::exec(QSqlDatabase::database(QStringLiteral("other")),
             QStringLiteral("update kaoshijilu set zongdefen = 5 where shitiid = ?"), {m_essay});
    Db::closeNamed(QStringLiteral("other"));
    typeScore(w, QStringLiteral("9"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(Messages::recorded().size(), 1);
    QVERIFY(Messages::recorded().first().contains(QStringLiteral("没有保存")));
    // The same question, as it is stored now.
    QCOMPARE(w->paixu->text(), QStringLiteral(" 20"));
    QCOMPARE(w->zongdefen->text(), QStringLiteral(" 5"));
    QCOMPARE(value(QStringLiteral("select zongdefen from kaoshijilu where shitiid = ?"), {m_essay})
                 .toDouble(),
             5.0);
    // Typed again, it is stored.
    typeScore(w, QStringLiteral("9"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(value(QStringLiteral("select zongdefen from kaoshijilu where shitiid = ?"), {m_essay})
                 .toDouble(),
             9.0);
}

// E2 answers the same essay question as E1, so the final query has to name the exam to read the
// right row. Loading E2 discards the 3 typed for E1 without asking and without storing it.
void tst_pingjuan::oneWindowServesTheNextExam()
{
    Result second;
    second.id = QStringLiteral("E2");
    second.studentid = QStringLiteral("s2"); // a student sits a paper once
    addResult(second);
    addAnswer(QStringLiteral("E2"),
              Answer{m_essay, 5, 0.0, {0, 0, 0, 0, 0, 0}, QStringLiteral("第二份答案")});
    pingjuan* first = open();
    QTest::mouseClick(first->Command2, Qt::LeftButton);
    typeScore(first, QStringLiteral("3")); // dropped with the exam
    pingjuan* w = open(QStringLiteral("E2"));
    QCOMPARE(w, first);
    QCOMPARE(w->kaoshiID->text(), QStringLiteral("E2"));
    QCOMPARE(w->wendatidaan->toPlainText(), QStringLiteral("第二份答案"));
    QCOMPARE(value(QStringLiteral("select zongdefen from kaoshijilu where shitiid = ? and "
                                  "kaoshiid = 'E1'"),
                   {m_essay})
                 .toDouble(),
             0.0);
}

// Only the essay is given sound, so the walk passes from a question without it to one with it and
// on to another without. Leaving the question has to stop the playback as well as hide the
// controls, or the sound would run on with no button to stop it.
void tst_pingjuan::soundOnlyForQuestionsWithSound()
{
    Db::exec(QStringLiteral("update shiti set duomeititype = 'wav', duomeiti = ? where id = ?"),
             {QByteArray("RIFF....WAVEfmt sound bytes"), m_essay});
    pingjuan* w = open();
    QVERIFY(w->sound->Command6->isHidden());
    QVERIFY(w->sound->Frame7->isHidden());
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QVERIFY(!w->sound->Command6->isHidden());
    QVERIFY(!w->sound->Frame7->isHidden());
    QCOMPARE(w->sound->Command6->text(), QStringLiteral("播放"));
    QTest::mouseClick(w->sound->Command6, Qt::LeftButton);
    QVERIFY(m_players->last()->isPlaying());
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QVERIFY(!m_players->last()->isPlaying());
    QVERIFY(w->sound->Command6->isHidden());
}

// Supplies main with an application object, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_pingjuan)
#include "tst_pingjuan.moc"
