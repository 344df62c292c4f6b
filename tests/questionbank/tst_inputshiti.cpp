// The question editor driven as an author drives it: ticking marks, typing
// scores and choices, moving between questions, adding and deleting, and
// choosing a sound; then what the fields show and which rows were written.
#include "BankFixture.h"
#include "SaveQuestionAnswers.h"

#include "common/ui/FileDialogs.h"
#include "common/ui/SoundControls.h"
#include "common/util/ScratchDir.h"
#include "examadmin/questionbank/RichTextBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>

using namespace BankFixture;
using namespace Qt::StringLiterals;

// Drives the question editor with mouse clicks and typed text, then compares its fields with the
// rows in shiti, the question bank, and shijuan, which ties questions to papers and holds its own
// copy of scores and marks. A test first puts questions into paper P1, then opens the editor,
// which reads the paper and shows its last question, so rows must exist before openEditor runs.
// Replies to message boxes and file names for dialogs are queued before the click that needs them.
// The session is built anew for a run, so row counts start from nothing.
class tst_inputshiti : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds private slots by itself and calls init and cleanup around a test function,
    // once per data row where a slot with the same name plus _data supplies rows. A new test
    // therefore needs its slot declared here, and a data slot must match its test by name.
    void init();
    void cleanup();

    void marksSetTypeAndTotal_data();
    void marksSetTypeAndTotal();
    void perChoiceScoreFollowsOnlyForChoiceTypes_data();
    void perChoiceScoreFollowsOnlyForChoiceTypes();
    void showingPutsStoredValuesExactly();
    void offeredMarksAreSetByTypingAndNeverCleared();
    void newPaperPositionsAndTypedPosition();
    void positionAloneIsStoredOnlyBySave();
    void savingWritesBothCopies();
    void soundFileExtensionAndScratchFile();
    void newRecordAfterSoundAndTicks();
    void deletedQuestionIsReported();
    void deleteRemovesOnlyTheMembership();
    void movingStopsAtTheEnds();
    void twoEditorsOnOneQuestion_data();
    void twoEditorsOnOneQuestion();
    void formatBarBoldAndPictureAreStored();
    void closingWithAChangedQuestionAsks_data();
    void closingWithAChangedQuestionAsks();

private:
    // Held by pointer so that init can build it and cleanup can destroy it around a single run. An
    // editor opened inside a test is a local and is gone by then, so it does not outlive the
    // session.
    std::unique_ptr<Session> m_session;
};

namespace {

// Questions of the default kind, added to the paper at the positions 10, 20,
// ... in the order given; their texts where given, else the default one.
QList<Question> addQuestions(const QString& paper, const QStringList& ids,
                             const QStringList& texts = {})
{
    // Index 0 goes to position 10 and index 1 to 20, so two ids give {10, 20}. The text list may
    // be shorter than the ids: the remaining questions keep the default text. The questions are
    // returned as added, so a caller can put the same one into a second paper, as
    // deleteRemovesOnlyTheMembership does.
    QList<Question> added;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        Question q;
        q.id = ids.at(i);
        if (i < texts.size())
            q.text = texts.at(i);
        addQuestion(paper, q, 10.0 * double(i + 1));
        added << q;
    }
    return added;
}

} // namespace

// The session has to stand before addPaper writes into it. P1 starts without questions, which the
// tests on first positions and on row counts rely on.
void tst_inputshiti::init()
{
    m_session = std::make_unique<Session>();
    addPaper(QStringLiteral("P1"));
}

// Qt Test calls this also after a failed check, so a test that returned early still gives up its
// session before the next init.
void tst_inputshiti::cleanup()
{
    m_session.reset();
}

// The numbers in clicks are indexes into Check1, counted from 0, and are clicked in order. An
// index given twice is ticked and then cleared: {0, 2, 2} leaves box 0 alone, so the type falls
// back to single choice and the total to 1 x 5.
void tst_inputshiti::marksSetTypeAndTotal_data()
{
    QTest::addColumn<QString>("perChoice");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("total");

    QTest::newRow("5 each, ticks 1 and 3") << u"5"_s << QList<int>{0, 2} << u"多选题"_s << u"10"_s;
    QTest::newRow("then 3 cleared") << u"5"_s << QList<int>{0, 2, 2} << u"单选题"_s << u"5"_s;
    // Both boxes are clicked twice, so no mark is left. The total drops to 0 while the type stays
    // single choice, the kind that goes with one mark or none.
    QTest::newRow("then 1 cleared too")
        << u"5"_s << QList<int>{0, 2, 2, 0} << u"单选题"_s << u"0"_s;
    QTest::newRow("2.5 each, three ticks")
        << u"2.5"_s << QList<int>{0, 1, 5} << u"多选题"_s << u"7.5"_s;
    // The leading blank and the unit behind the number do no harm: the score reads as 4, and one
    // tick gives 1 x 4.
    QTest::newRow("odd text reads its leading number")
        << u" 4分"_s << QList<int>{3} << u"单选题"_s << u"4"_s;
    // The type depends on the number of ticks and not on the score, so two ticks still make it
    // multiple choice while the total is 2 x 0.
    QTest::newRow("text without a number reads 0")
        << u"abc"_s << QList<int>{1, 2} << u"多选题"_s << u"0"_s;
}

// The per-choice score is typed before the clicks, so the total compared at the end is the one
// worked out by the ticks, and clearing a box has to recount just as ticking does. Frame3 belongs
// to the choice types and Frame5 to the open ones, so one must be visible and the other not.
void tst_inputshiti::marksSetTypeAndTotal()
{
    QFETCH(QString, perChoice);
    QFETCH(QList<int>, clicks);
    auto editor = openEditor(QStringLiteral("P1"));
    typeInto(editor->meigexuanzedefen, perChoice);
    for (int box : clicks)
        QTest::mouseClick(editor->Check1[box], Qt::LeftButton);
    QTEST(editor->shitileixing->currentText(), "type");
    QTEST(editor->zongdefen->text(), "total");
    QVERIFY(editor->isChanged());
    QVERIFY(editor->Frame3->isVisible());
    QVERIFY(!editor->Frame5->isVisible());
}

// Three marks are ticked whatever the row, so 2.5 per choice gives 3 x 2.5 = 7.5 where the total
// follows the score. That includes single choice: picking the type by hand leaves the three ticks
// counted. The two open types keep the 15 reached before the type was picked.
void tst_inputshiti::perChoiceScoreFollowsOnlyForChoiceTypes_data()
{
    QTest::addColumn<QString>("type"); // picked after ticking three marks
    QTest::addColumn<QString>("total");

    QTest::newRow("multiple choice") << u"多选题"_s << u"7.5"_s;
    QTest::newRow("single choice") << u"单选题"_s << u"7.5"_s;
    QTest::newRow("question and answer keeps its total") << u"问答题"_s << u"15"_s;
    QTest::newRow("fill in the blank keeps its total") << u"填空题"_s << u"15"_s;
}

// The order matters. Ticking sets the type, so the marks come first and the type is picked by hand
// afterwards; the other way round the ticks would replace the picked type. The first total, 15, is
// three ticks at the 5 a new editor starts with. The new score is typed last, so the total shows
// whether the picked type lets it follow.
void tst_inputshiti::perChoiceScoreFollowsOnlyForChoiceTypes()
{
    QFETCH(QString, type);
    auto editor = openEditor(QStringLiteral("P1"));
    for (int box : {0, 1, 2})
        QTest::mouseClick(editor->Check1[box], Qt::LeftButton);
    QCOMPARE(editor->zongdefen->text(), QStringLiteral("15"));
    editor->shitileixing->setCurrentText(type);
    typeInto(editor->meigexuanzedefen, QStringLiteral("2.5"));
    QTEST(editor->zongdefen->text(), "total");
    const bool open = type == QStringLiteral("问答题") || type == QStringLiteral("填空题");
    QCOMPARE(editor->Frame5->isVisible(), open);
    QCOMPARE(editor->Frame3->isVisible(), !open);
    // The author may still type any total.
    typeInto(editor->zongdefen, QStringLiteral("12"));
    QCOMPARE(editor->zongdefen->text(), QStringLiteral("12"));
}

// Both questions hold a total that a recount would not give, so a total worked out while the
// fields are being filled would show up. Q1 would turn from 8 into 10, Q2 from 10 into 0.
void tst_inputshiti::showingPutsStoredValuesExactly()
{
    Question choice;
    choice.id = QStringLiteral("Q1");
    choice.type = QStringLiteral("多选题");
    choice.correct = {1, 0, 1, 0, 0, 0};
    choice.perChoice = 5;
    choice.total = 8; // not 2 x 5: typed by its author
    Question essay;
    essay.id = QStringLiteral("Q2");
    essay.type = QStringLiteral("问答题");
    // No marks at 5 per choice count up to 0, which differs from the stored total of 10. The type
    // would also become single choice if the marks decided it here.
    essay.correct = {0, 0, 0, 0, 0, 0};
    essay.perChoice = 5;
    essay.total = 10;
    addQuestion(QStringLiteral("P1"), choice, 10);
    addQuestion(QStringLiteral("P1"), essay, 20);

    auto editor = openEditor(QStringLiteral("P1"));
    // Opening shows the last question of the paper, so Command1, the step back, is what reaches
    // Q1, and Command2 leads on to Q2 again.
    QCOMPARE(editor->shitixuhao->text(), QStringLiteral("2"));
    QTest::mouseClick(editor->Command1, Qt::LeftButton);
    QCOMPARE(editor->shitileixing->currentText(), QStringLiteral("多选题"));
    QCOMPARE(editor->zongdefen->text(), QStringLiteral("8"));
    QVERIFY(editor->Check1[0]->isChecked() && editor->Check1[2]->isChecked());
    // Filling the fields must not count as an edit. If it did, moving on would write a question
    // that was merely looked at.
    QVERIFY(!editor->isChanged());

    QTest::mouseClick(editor->Command2, Qt::LeftButton);
    QCOMPARE(editor->shitileixing->currentText(), QStringLiteral("问答题"));
    QCOMPARE(editor->zongdefen->text(), QStringLiteral("10"));
    QVERIFY(editor->Frame5->isVisible());
    QVERIFY(!editor->Frame3->isVisible());
    QVERIFY(!editor->isChanged());
    QCOMPARE(plainText(editor->shitineirong->textRtf()), QStringLiteral("题目"));

    // No edit comes before this save, so what is stored afterwards comes straight from the fields
    // as shown. The total is checked in both tables, because the paper keeps its own copy next to
    // the one in the bank.
    QTest::mouseClick(editor->Command4, Qt::LeftButton);
    QCOMPARE(Db::scalar(QStringLiteral("select zongdefen from shiti where id = 'Q2'")).toDouble(),
             10.0);
    QCOMPARE(
        Db::scalar(QStringLiteral("select zongdefen from shijuan where shitiid = 'Q2'")).toDouble(),
        10.0);
    QCOMPARE(
        Db::scalar(QStringLiteral("select shitileixing from shiti where id = 'Q2'")).toString(),
        QStringLiteral("问答题"));
    // The first question was only looked at: still as stored.
    QCOMPARE(Db::scalar(QStringLiteral("select zongdefen from shiti where id = 'Q1'")).toDouble(),
             8.0);
}

// The mark of a choice is switched on by typing text into it. Emptying the field again leaves the
// mark on, and so does adding the next question. Field wenti[4] belongs to the column
// xuanze5youxiao: fields count from 0, columns from 1.
void tst_inputshiti::offeredMarksAreSetByTypingAndNeverCleared()
{
    auto editor = openEditor(QStringLiteral("P1"));
    QCOMPARE(editor->offeredMarks(), (std::array<int, 6>{0, 0, 0, 0, 0, 0}));
    QTest::mouseClick(editor->Command3, Qt::LeftButton); // the paper's first question
    typeInto(editor->wenti[4], QStringLiteral("第五个选项"));
    QTest::mouseClick(editor->Command4, Qt::LeftButton);
    // Reading without a condition works while shiti holds a single row. Once a second question is
    // added the query has to name the id, as the last check does.
    auto offered = [](int choice) {
        return Db::scalar(QStringLiteral("select xuanze%1youxiao from shiti").arg(choice)).toInt();
    };
    QCOMPARE(offered(5), 1);
    QCOMPARE(offered(1), 0);

    typeInto(editor->wenti[4], QString());
    // Makes sure the field is empty before the save; otherwise a mark that is still 1 would prove
    // nothing.
    QCOMPARE(editor->wenti[4]->textLength(), 0);
    QTest::mouseClick(editor->Command4, Qt::LeftButton);
    QCOMPARE(offered(5), 1);

    // A new question carries the marks over.
    QTest::mouseClick(editor->Command3, Qt::LeftButton);
    // No save was clicked since the question was added, so this row is the one Command3 writes at
    // once, with the mark already in it.
    QCOMPARE(Db::scalar(QStringLiteral("select xuanze5youxiao from shiti where id = ?"),
                        {editor->shitiid->text()})
                 .toInt(),
             1);
}

// A paper without questions offers position 1 and shows no question number. Further questions go
// 10 behind the last one, which leaves room to type a position in between.
void tst_inputshiti::newPaperPositionsAndTypedPosition()
{
    auto editor = openEditor(QStringLiteral("P1"));
    QCOMPARE(editor->paixu->text(), QStringLiteral("1"));
    QCOMPARE(editor->shitixuhao->text(), QString());
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(editor->Command3, Qt::LeftButton);
    // 1, then 1 + 10, then 11 + 10. Three rows in shiti without any save click show that adding
    // stores the question straight away.
    QCOMPARE(positions(QStringLiteral("P1")), (QList<double>{1, 11, 21}));
    QCOMPARE(count(QStringLiteral("select count(*) from shiti")), 3);
    QCOMPARE(editor->shitixuhao->text(), QStringLiteral("3"));

    // 15 typed between two questions places the new one there.
    addPaper(QStringLiteral("P2"));
    addQuestions(QStringLiteral("P2"), {QStringLiteral("A"), QStringLiteral("B")});
    // Changing the paper takes two steps: the id goes into the field, then MyConndb reads the rows
    // of the paper named there.
    editor->shitimuluid->setText(QStringLiteral("P2"));
    editor->MyConndb();
    QTest::mouseClick(editor->Command3, Qt::LeftButton);
    QCOMPARE(editor->paixu->text(), QStringLiteral("30"));
    typeInto(editor->paixu, QStringLiteral("15"));
    typeInto(editor->shitineirong, QStringLiteral("中间的题"));
    QTest::mouseClick(editor->Command4, Qt::LeftButton);
    // Reading again brings the rows into position order and shows the last one. The new question,
    // moved from 30 to 15, is now second of three, one step back from B at 20.
    editor->MyConndb();
    QCOMPARE(positions(QStringLiteral("P2")), (QList<double>{10, 15, 20}));
    QTest::mouseClick(editor->Command1, Qt::LeftButton);
    QCOMPARE(editor->shitixuhao->text(), QStringLiteral("2"));
    QCOMPARE(plainText(editor->shitineirong->textRtf()), QStringLiteral("中间的题"));
}

// A typed position on its own does not mark the question as changed, so moving on drops it without
// a message. Clicking Command4 is what stores it. The test types the same 25 twice to show both
// outcomes.
void tst_inputshiti::positionAloneIsStoredOnlyBySave()
{
    addQuestions(QStringLiteral("P1"), {QStringLiteral("A"), QStringLiteral("B")});
    auto editor = openEditor(QStringLiteral("P1"));
    QTest::mouseClick(editor->Command1, Qt::LeftButton);
    typeInto(editor->paixu, QStringLiteral("25"));
    QVERIFY(!editor->isChanged());
    QTest::mouseClick(editor->Command2, Qt::LeftButton);
    QCOMPARE(positions(QStringLiteral("P1")), (QList<double>{10, 20}));

    QTest::mouseClick(editor->Command1, Qt::LeftButton);
    // The stored position is back in the field: the 25 typed before was not kept anywhere.
    QCOMPARE(editor->paixu->text(), QStringLiteral("10"));
    typeInto(editor->paixu, QStringLiteral("25"));
    QTest::mouseClick(editor->Command4, Qt::LeftButton);
    // The list is in position order, so A at 25 now follows B at 20. The bank row carries the
    // position as well and is checked next.
    QCOMPARE(positions(QStringLiteral("P1")), (QList<double>{20, 25}));
    QCOMPARE(Db::scalar(QStringLiteral("select paixu from shiti where id = 'A'")).toDouble(), 25.0);
}

// One question is filled in and saved, then read from both tables. The bank row must hold the
// texts, marks and details taken from the paper; the row of the paper must point to the question
// and repeat its marks and scores.
void tst_inputshiti::savingWritesBothCopies()
{
    // Fixed before the editor opens, so the date stored in chutiriqi can be compared exactly.
    Clock::setFixedTime(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
    auto editor = openEditor(QStringLiteral("P1"));
    QTest::mouseClick(editor->Command3, Qt::LeftButton);
    typeInto(editor->shitineirong, QStringLiteral("1+1=?"));
    typeInto(editor->wenti[0], QStringLiteral("1"));
    typeInto(editor->wenti[1], QStringLiteral("2"));
    QTest::mouseClick(editor->Check1[1], Qt::LeftButton);
    typeInto(editor->meigecuowujianfen, QStringLiteral("1"));
    typeInto(editor->timushuoming, QStringLiteral("选一个"));
    typeInto(editor->ceshizhishidian, QStringLiteral("加法"));
    QTest::mouseClick(editor->Command4, Qt::LeftButton);
    QVERIFY(!editor->isChanged());

    RecordsetPtr q = OpenRecordset(QStringLiteral("select * from shiti"));
    QCOMPARE(q->RecordCount(), 1);
    QCOMPARE(plainText(q->Fields(QStringLiteral("shitineirong")).toByteArray()),
             QStringLiteral("1+1=?"));
    QCOMPARE(plainText(q->Fields(QStringLiteral("shitixuanze2")).toByteArray()),
             QStringLiteral("2"));
    QCOMPARE(q->Fields(QStringLiteral("shifouzhengque2")).toInt(), 1);
    // Choice 1 was given text and choice 3 was not, which is what decides the offered marks.
    QCOMPARE(q->Fields(QStringLiteral("xuanze1youxiao")).toInt(), 1);
    QCOMPARE(q->Fields(QStringLiteral("xuanze3youxiao")).toInt(), 0);
    // One mark at the 5 per choice that a new editor starts with; no total was typed.
    QCOMPARE(q->Fields(QStringLiteral("zongdefen")).toDouble(), 5.0);
    // Grade, subject and description were not typed into the editor. They are copied into the
    // question from the paper it was written for.
    QCOMPARE(q->Fields(QStringLiteral("nianji")).toString(), QStringLiteral("初二"));
    QCOMPARE(q->Fields(QStringLiteral("kebie")).toString(), QStringLiteral("数学"));
    QCOMPARE(q->Fields(QStringLiteral("shitimiaoshu")).toString(), QStringLiteral("期中数学"));
    QCOMPARE(q->Fields(QStringLiteral("chutilaoshi")).toString(), QStringLiteral("王老师"));
    QCOMPARE(q->Fields(QStringLiteral("chutiriqi")).toDateTime(),
             QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
    QCOMPARE(q->Fields(QStringLiteral("duomeitibofangcishu")).toDouble(), 10.0);
    QCOMPARE(q->Fields(QStringLiteral("ceshizhishidian")).toString(), QStringLiteral("加法"));

    RecordsetPtr m = OpenRecordset(QStringLiteral("select * from shijuan"));
    QCOMPARE(m->RecordCount(), 1);
    QCOMPARE(m->Fields(QStringLiteral("shitiid")).toString(), editor->shitiid->text());
    QCOMPARE(m->Fields(QStringLiteral("shitimuluid")).toString(), QStringLiteral("P1"));
    QCOMPARE(m->Fields(QStringLiteral("shifouzhengque2")).toInt(), 1);
    QCOMPARE(m->Fields(QStringLiteral("meigecuowujianfen")).toDouble(), 1.0);
    QCOMPARE(m->Fields(QStringLiteral("timushuoming")).toString(), QStringLiteral("选一个"));
    // The row of the paper has a key of its own, and shitiid is the link to the question. That is
    // what lets one question stand in several papers.
    QVERIFY(m->Fields(QStringLiteral("id")).toString() != editor->shitiid->text());
}

// Follows a sound from the chosen file into the bank and back out to the player: choosing fills
// the name and extension fields, saving stores the bytes, and showing the question again writes
// them to a scratch file for playing.
void tst_inputshiti::soundFileExtensionAndScratchFile()
{
    QTemporaryDir dir;
    // A dot in the folder name must not be taken for the start of the extension. The cut is made
    // at the first dot of the file name, so listen.part1.wav gives part1.wav.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a.b")));
    const QString path = dir.path() + QStringLiteral("/a.b/listen.part1.wav");
    const QByteArray bytes("RIFF....WAVEfmt sound bytes of the listening part");
    {
        // The enclosing block closes the file before the editor is opened, so the bytes are
        // written out by the time the path is chosen.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    auto editor = openEditor(QStringLiteral("P1"));
    QTest::mouseClick(editor->Command3, Qt::LeftButton);
    // isHidden asks for the button's own state. isVisible would also depend on whether the widgets
    // around it are shown.
    QVERIFY(editor->sound->Command6->isHidden());
    // Queued before the click, because Command8 asks for the file name while the click is being
    // handled.
    FileDialogs::setNextFileName(path);
    QTest::mouseClick(editor->Command8, Qt::LeftButton);
    QCOMPARE(editor->soundfilename->text(), path);
    QCOMPARE(editor->soundfilenameext->text(), QStringLiteral("part1.wav"));
    QVERIFY(!editor->sound->Command6->isHidden());
    QVERIFY(editor->isChanged());
    QTest::mouseClick(editor->Command4, Qt::LeftButton);
    QCOMPARE(Db::scalar(QStringLiteral("select duomeititype from shiti")).toString(),
             QStringLiteral("part1.wav"));
    QCOMPARE(Db::scalar(QStringLiteral("select duomeiti from shiti")).toByteArray(), bytes);

    // Shown again, it plays from the scratch file named after the extension
    // (its last part: a stored type never names a file outside the folder).
    QTest::mouseClick(editor->Command2, Qt::LeftButton);
    // The cast checks that the panel works with the fake player. The file name, the playing state
    // and the position below are read from that fake.
    auto* player = qobject_cast<MediaPlayerFake*>(editor->sound->MediaPlayer1);
    QVERIFY(player);
    const QString scratch = ScratchDir::file(QStringLiteral("1.wav"));
    QCOMPARE(player->fileName(), scratch);
    QFile played(scratch);
    QVERIFY(played.open(QIODevice::ReadOnly));
    QCOMPARE(played.readAll(), bytes);
    QTest::mouseClick(editor->sound->Command6, Qt::LeftButton);
    QVERIFY(player->isPlaying());
    // Command7 stops the sound and also goes back to the start, hence the position 0.
    QTest::mouseClick(editor->sound->Command7, Qt::LeftButton);
    QVERIFY(!player->isPlaying());
    QCOMPARE(player->position(), 0);
}

// Adding a question takes over some fields and resets others. The score per choice and the tested
// point carry over, while marks, total, explanation and sound start empty and the type returns to
// single choice. The question before has a value in all of these, so both a lost and a wrongly
// kept field are noticed.
void tst_inputshiti::newRecordAfterSoundAndTicks()
{
    Question listening;
    listening.id = QStringLiteral("L");
    listening.type = QStringLiteral("多选题");
    listening.correct = {1, 1, 0, 0, 0, 0};
    listening.perChoice = 4;
    listening.total = 8;
    listening.soundType = QStringLiteral("wav");
    listening.sound = QByteArray("RIFF sound");
    listening.point = QStringLiteral("听力");
    addQuestion(QStringLiteral("P1"), listening, 10);
    auto editor = openEditor(QStringLiteral("P1"));
    QVERIFY(!editor->sound->Command6->isHidden());

    QTest::mouseClick(editor->Command3, Qt::LeftButton);
    QCOMPARE(editor->shitileixing->currentText(), QStringLiteral("单选题"));
    QCOMPARE(editor->zongdefen->text(), QStringLiteral("0"));
    QCOMPARE(editor->meigexuanzedefen->text(), QStringLiteral("4"));
    QCOMPARE(editor->ceshizhishidian->text(), QStringLiteral("听力"));
    QCOMPARE(editor->paixu->text(), QStringLiteral("20"));
    QCOMPARE(editor->timushuoming->toPlainText(), QString());
    QVERIFY(editor->sound->Command6->isHidden());
    QVERIFY(editor->isChanged());
    for (QCheckBox* box : editor->Check1)
        QVERIFY(!box->isChecked());
    // Every choice of the question before had text: all offered now.
    QCOMPARE(editor->offeredMarks(), (std::array<int, 6>{1, 1, 1, 1, 1, 1}));
    // The stored row is checked besides the hidden button: the sound type of the question before
    // must not slip into the new row.
    QCOMPARE(Db::scalar(QStringLiteral("select duomeititype from shiti where id = ?"),
                        {editor->shitiid->text()})
                 .toString(),
             QString());
    QCOMPARE(positions(QStringLiteral("P1")), (QList<double>{10, 20}));
}

// The paper still has a row for GONE although the bank does not. The editor opens on it because it
// is the last row, reports it, and shows what the paper's row knows: the id and the position 20,
// but no text.
void tst_inputshiti::deletedQuestionIsReported()
{
    addQuestions(QStringLiteral("P1"), {QStringLiteral("A"), QStringLiteral("GONE")});
    // Deletes from the bank table directly and before the editor opens, which leaves the paper's
    // row pointing at nothing.
    Db::exec(QStringLiteral("delete from shiti where id = 'GONE'"));

    auto editor = openEditor(QStringLiteral("P1"));
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("该试题已经被删除！")});
    QCOMPARE(editor->shitineirong->textLength(), 0);
    QCOMPARE(editor->paixu->text(), QStringLiteral("20"));
    QCOMPARE(editor->shitiid->text(), QStringLiteral("GONE"));

    // Saving it is refused; nothing is written.
    Messages::clearRecorded();
    typeInto(editor->shitineirong, QStringLiteral("补写"));
    QTest::mouseClick(editor->Command4, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("该试题已经被删除！")});
    // The one row is A. A save that inserted the question again would make it two.
    QCOMPARE(count(QStringLiteral("select count(*) from shiti")), 1);

    // "删除" takes the row out of the paper.
    Messages::setNextAnswers({true});
    QTest::mouseClick(editor->Command5, Qt::LeftButton);
    QCOMPARE(positions(QStringLiteral("P1")), QList<double>{10});
    QCOMPARE(editor->shitiid->text(), QStringLiteral("A"));
}

// Question S stands in P1 and in P2. Deleting it in the editor opened on P1 must take away that
// paper's row and leave both the question in the bank and the row of P2.
void tst_inputshiti::deleteRemovesOnlyTheMembership()
{
    addPaper(QStringLiteral("P2"));
    const Question shared =
        addQuestions(QStringLiteral("P1"), {QStringLiteral("S"), QStringLiteral("O")}).first();
    addToPaper(QStringLiteral("P2"), shared, 10);
    auto editor = openEditor(QStringLiteral("P1"));
    QTest::mouseClick(editor->Command1, Qt::LeftButton);
    QCOMPARE(editor->shitiid->text(), QStringLiteral("S"));

    // The answer no is queued first. The question is asked, and both rows of P1 stay.
    Messages::setNextAnswers({false});
    QTest::mouseClick(editor->Command5, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("您确认删除当前试题吗？")});
    QCOMPARE(positions(QStringLiteral("P1")).size(), 2);

    Messages::setNextAnswers({true});
    QTest::mouseClick(editor->Command5, Qt::LeftButton);
    QCOMPARE(positions(QStringLiteral("P1")), QList<double>{20});
    // After the delete the editor moves to the question that took the place of S.
    QCOMPARE(editor->shitiid->text(), QStringLiteral("O"));
    QCOMPARE(count(QStringLiteral("select count(*) from shiti where id = 'S'")), 1);
    QCOMPARE(positions(QStringLiteral("P2")), QList<double>{10});

    // The only row left: removing it keeps the fields as they were.
    Messages::setNextAnswers({true});
    QTest::mouseClick(editor->Command5, Qt::LeftButton);
    QCOMPARE(positions(QStringLiteral("P1")), QList<double>{});
    QCOMPARE(editor->shitiid->text(), QStringLiteral("O"));
}

// The editor opens on the second of two questions, so the first click forward has nowhere to go,
// and neither has the second click back. Both leave the shown question as it is and give no
// message.
void tst_inputshiti::movingStopsAtTheEnds()
{
    addQuestions(QStringLiteral("P1"), {QStringLiteral("A"), QStringLiteral("B")},
                 {QStringLiteral("第一题"), QStringLiteral("第二题")});
    auto editor = openEditor(QStringLiteral("P1"));
    QTest::mouseClick(editor->Command2, Qt::LeftButton);
    QCOMPARE(editor->shitixuhao->text(), QStringLiteral("2"));
    QCOMPARE(plainText(editor->shitineirong->textRtf()), QStringLiteral("第二题"));
    QTest::mouseClick(editor->Command1, Qt::LeftButton);
    QTest::mouseClick(editor->Command1, Qt::LeftButton);
    QCOMPARE(editor->shitixuhao->text(), QStringLiteral("1"));
    QCOMPARE(plainText(editor->shitineirong->textRtf()), QStringLiteral("第一题"));
    QVERIFY(Messages::recorded().isEmpty());

    // A changed question is saved on the way.
    typeInto(editor->shitineirong, QStringLiteral("改过的第一题"));
    QTest::mouseClick(editor->Command2, Qt::LeftButton);
    QCOMPARE(plainText(Db::scalar(QStringLiteral("select shitineirong from shiti where id = 'A'"))
                           .toByteArray()),
             QStringLiteral("改过的第一题"));
}

// Two teachers on one question. What the second one saves first makes the
// first one's save fail, also when it changed nothing but long values (the
// question text, a picture in it) and every plain column reads as before.
// Nothing is overwritten and nothing typed is lost; saving again after the
// warning is the author's own choice.
void tst_inputshiti::twoEditorsOnOneQuestion_data()
{
    QTest::addColumn<bool>("secondChangesOnlyText");
    QTest::addColumn<bool>("firstMovesOn"); // else "保存修改(&U)"

    QTest::newRow("score changed, then saved") << false << false;
    QTest::newRow("only the text changed, then saved") << true << false;
    QTest::newRow("only the text changed, then 下一题") << true << true;
}

// Both editors read the question before either one saves. The second saves first, and the first,
// still holding what it read, must then be refused with one warning, whether it saves or moves on.
// The two edit different fields, so the stored row shows whose values it holds.
void tst_inputshiti::twoEditorsOnOneQuestion()
{
    QFETCH(bool, secondChangesOnlyText);
    QFETCH(bool, firstMovesOn);
    // With the clock standing still both saves carry the same time, so a stored time cannot be
    // what gives the second one's change away.
    Clock::setFixedTime(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    addQuestions(QStringLiteral("P1"), {QStringLiteral("A")}, {QStringLiteral("原来的题")});
    auto first = openEditor(QStringLiteral("P1"));
    auto second = openEditor(QStringLiteral("P1"));

    if (secondChangesOnlyText)
        typeInto(second->shitineirong, QStringLiteral("第二位老师的题"));
    else
        typeInto(second->zongdefen, QStringLiteral("9"));
    QTest::mouseClick(second->Command4, Qt::LeftButton);
    QVERIFY(Messages::recorded().isEmpty());
    // Kept as raw bytes, so the later comparison shows that the refused save did not rewrite the
    // text at all.
    const QByteArray secondText =
        Db::scalar(QStringLiteral("select shitineirong from shiti")).toByteArray();

    typeInto(first->wenti[0], QStringLiteral("第一位老师的选项"));
    QTest::mouseClick(firstMovesOn ? first->Command2 : first->Command4, Qt::LeftButton);
    QCOMPARE(Messages::recorded().size(), 1);
    QVERIFY2(Messages::recorded().first().contains(QStringLiteral("已被其他人修改")),
             qPrintable(Messages::recorded().first()));
    QCOMPARE(Db::scalar(QStringLiteral("select shitineirong from shiti")).toByteArray(),
             secondText);
    QCOMPARE(plainText(Db::scalar(QStringLiteral("select shitixuanze1 from shiti")).toByteArray()),
             QStringLiteral("选项1"));
    // The paper's copy holds 9 where the second teacher typed that score, and the untouched 5
    // where the text was the one thing changed.
    QCOMPARE(Db::scalar(QStringLiteral("select zongdefen from shijuan")).toDouble(),
             secondChangesOnlyText ? 5.0 : 9.0);
    QCOMPARE(plainText(first->wenti[0]->textRtf()), QStringLiteral("第一位老师的选项"));
    // The refused question still counts as changed, so the typed choice can be saved with the next
    // click.
    QVERIFY(first->isChanged());

    // The same save goes through now. The count of messages stays at 1, so no second warning came
    // up.
    QTest::mouseClick(first->Command4, Qt::LeftButton);
    QCOMPARE(Messages::recorded().size(), 1);
    QCOMPARE(plainText(Db::scalar(QStringLiteral("select shitixuanze1 from shiti")).toByteArray()),
             QStringLiteral("第一位老师的选项"));
}

// Types three pieces with a change of format between them: plain text, bold text, then a picture
// after bold is switched off. The check reads the stored bytes back into a fresh field, so it
// rests on what was saved and not on what the editor still shows.
void tst_inputshiti::formatBarBoldAndPictureAreStored()
{
    QTemporaryDir dir;
    const QString picture = dir.path() + QStringLiteral("/triangle.png");
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(picture));

    auto editor = openEditor(QStringLiteral("P1"));
    // Key presses and focus need an active window, so typing waits for it.
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));
    QTest::mouseClick(editor->Command3, Qt::LeftButton);
    RichTextField* text = editor->shitineirong;
    text->setFocus();
    typeText(text, QStringLiteral("求"));
    QTest::mouseClick(editor->formatBar->bold, Qt::LeftButton);
    typeText(text, QStringLiteral("面积"));
    QTest::keyClick(text, Qt::Key_B, Qt::ControlModifier); // the key every editor has
    // The button follows the key with a delay, so the check is repeated until it shows bold as off
    // or the time runs out.
    QTRY_VERIFY(!editor->formatBar->bold->isChecked());
    FileDialogs::setNextFileName(picture);
    QTest::mouseClick(editor->formatBar->picture, Qt::LeftButton);
    QTest::mouseClick(editor->Command4, Qt::LeftButton);

    RichTextField stored;
    stored.setTextRtf(Db::scalar(QStringLiteral("select shitineirong from shiti")).toByteArray());
    // A cursor reports the format of the character before it. Position 2 thus reads the first bold
    // character and position 1 the plain one in front of it.
    QTextCursor cursor(stored.document());
    cursor.setPosition(2); // inside 面积
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
    cursor.setPosition(1); // after 求
    QVERIFY(cursor.charFormat().fontWeight() < int(QFont::Bold));
    bool hasPicture = false;
    // A picture sits in the text as a fragment with an image format, so the fragments of each
    // block are looked through.
    for (QTextBlock block = stored.document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            hasPicture = hasPicture || it.fragment().charFormat().isImageFormat();
    QVERIFY(hasPicture);
}

// The rows come from a shared helper and supply the reply, whether the text ends up stored and
// whether the window stays open.
void tst_inputshiti::closingWithAChangedQuestionAsks_data()
{
    addSaveQuestionAnswers();
}

// Esc closes an unchanged question without asking. After an edit it asks first, and the reply
// decides over two separate things that are compared one by one: the stored text and the open
// window.
void tst_inputshiti::closingWithAChangedQuestionAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, stored);
    QFETCH(bool, open);
    addQuestions(QStringLiteral("P1"), {QStringLiteral("Q1")}, {QStringLiteral("旧题")});
    auto editor = openEditor(QStringLiteral("P1"));
    QApplication::setActiveWindow(editor.get());
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));
    Messages::startRecording();
    // Unchanged, Esc closes at once.
    QTest::keyClick(editor->shitineirong, Qt::Key_Escape);
    QVERIFY(!editor->isVisible());
    QVERIFY(Messages::recorded().isEmpty());
    // The same editor is shown again, so the second half works on the question already loaded.
    editor->show();
    QApplication::setActiveWindow(editor.get());
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));

    typeInto(editor->shitineirong, QStringLiteral("新写的题"));
    QVERIFY(editor->isChanged());
    // The reply is one of several buttons here, not a plain yes or no, so it is queued as a
    // choice.
    Messages::setNextChoices({Messages::Answer(answer)});
    QTest::keyClick(editor->shitineirong, Qt::Key_Escape);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("保存修改吗？")});
    QCOMPARE(editor->isVisible(), open);
    const QString text = plainText(
        Db::scalar(QStringLiteral("select shitineirong from shiti where id = 'Q1'")).toByteArray());
    QCOMPARE(text, stored ? QStringLiteral("新写的题") : QStringLiteral("旧题"));
    // Where the window stays open the new text must still be in the field, whatever was stored.
    if (open)
        QCOMPARE(plainText(editor->shitineirong->textRtf()), QStringLiteral("新写的题"));
    Messages::stopRecording();
}

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_inputshiti)
#include "tst_inputshiti.moc"
