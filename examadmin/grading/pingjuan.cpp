/*
 * Leads a teacher through one student's answers to an exam, one question at a time, and stores the
 * scores. MyConndb loads the sheet for the numbers standing in kaoshiID, shitimuluid and
 * kaoshirenxuehao, so these must be filled in first; MyShowData then displays the answer the
 * sheet's recordset stands on. Moving checks and saves the score before it steps, and
 * Command3_Click finishes the grading and closes the window. m_shownScore keeps the score text as
 * displayed, which lets an untouched score pass unchecked.
 */
#include "examadmin/grading/pingjuan.h"

#include "common/db/DbError.h"
#include "common/ui/QuestionView.h"
#include "common/ui/RichTextField.h"
#include "common/ui/SoundControls.h"
#include "common/util/Messages.h"
#include "common/util/NumberText.h"
#include "common/util/ScratchDir.h"
#include "examadmin/grading/ScoreInput.h"
#include "examadmin/shell/AdminWindows.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

#include <tuple>

namespace {

// A null score becomes empty text rather than 0, so an answer not yet scored looks different from
// one that earned nothing.
QString scoreText(const QVariant& value)
{
    return value.isNull() ? QString() : NumberText::show(value.toDouble());
}

} // namespace

pingjuan::pingjuan(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pingjuan"));
    setWindowTitle(QStringLiteral("试卷"));
    AdminWindows::makeWindow(this, [this] { close(); });
    buildLayout();
    sound->setUp();
    connect(Command1, &QPushButton::clicked, this, &pingjuan::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &pingjuan::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &pingjuan::Command3_Click);
    // The exam client's keys for moving and ending work here too; each
    // button shows its key.
    const QList<std::tuple<QKeySequence, QPushButton*, void (pingjuan::*)()>> keys{
        {QKeySequence(Qt::Key_PageUp), Command1, &pingjuan::Command1_Click},
        {QKeySequence(Qt::Key_PageDown), Command2, &pingjuan::Command2_Click},
        {QKeySequence(Qt::Key_F10), Command3, &pingjuan::Command3_Click},
    };
    // Key and button run the same method, so both go through the same checks. WindowShortcut makes
    // the key work whichever field of the window has the focus.
    for (const auto& [key, button, command] : keys) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, command);
        button->setText(button->text() + QStringLiteral("(") +
                        key.toString(QKeySequence::NativeText) + QStringLiteral(")"));
    }
}

pingjuan::~pingjuan() = default;

// Returns false after a message when there is nothing to grade; the window has then already been
// closed, so a caller must not go on to show data. On true the first answer is displayed.
bool pingjuan::MyConndb()
{
    sound->leaveQuestion();
    const GradingSheet::Load loaded =
        m_sheet.load(kaoshiID->text(), shitimuluid->text(), kaoshirenxuehao->text());
    if (loaded == GradingSheet::Load::NoAnswers) {
        Messages::show(QStringLiteral("该考试没有纪录！"));
        close();
        return false;
    }
    if (loaded == GradingSheet::Load::NoPaper) {
        Messages::show(QStringLiteral("试题已经不存在！无法阅卷！"));
        close();
        return false;
    }
    Recordset& paper = m_sheet.paper();
    shitimiaoshu->setText(paper.Fields(QStringLiteral("shitimiaoshu")).toString());
    kebie->setText(paper.Fields(QStringLiteral("timukebie")).toString());
    kaoshileixing->setText(paper.Fields(QStringLiteral("kaoshileixing")).toString());
    kaoshifaqidanwei->setText(paper.Fields(QStringLiteral("kaoshifaqidanwei")).toString());
    kaoshizhixingdanwei->setText(paper.Fields(QStringLiteral("kaoshizhixingdanwei")).toString());
    // A student deleted since the exam: the number stays, the rest is empty.
    const bool student = m_sheet.hasStudent();
    kaoshirenxingming->setText(student ? m_sheet.student().Fields(QStringLiteral("name")).toString()
                                       : QString());
    nianji->setText(student ? m_sheet.student().Fields(QStringLiteral("nianji")).toString()
                            : QString());
    banji->setText(student ? m_sheet.student().Fields(QStringLiteral("banji")).toString()
                           : QString());
    // MyShowData shows the current record, so the position has to be set first.
    m_sheet.answers().MoveFirst();
    MyShowData();
    return true;
}

// Does nothing without a current answer. Otherwise it overwrites the score field, so a typed score
// has to be saved before this is called.
void pingjuan::MyShowData()
{
    if (!m_sheet.hasAnswers())
        return;
    Recordset& answer = m_sheet.answers();
    if (answer.isBOF() || answer.isEOF())
        return;
    meigexuanzedefen->setText(scoreText(answer.Fields(QStringLiteral("meigexuanzedefen"))));
    meigecuowujianfen->setText(scoreText(answer.Fields(QStringLiteral("meigecuowujianfen"))));
    m_shownScore = scoreText(answer.Fields(QStringLiteral("zongdefen")));
    zongdefen->setText(m_shownScore);
    paixu->setText(scoreText(answer.Fields(QStringLiteral("paixu"))));
    timushuoming->setPlainText(answer.Fields(QStringLiteral("timushuoming")).toString());
    // Check2[0] belongs to xuanze1 and Check2[5] to xuanze6. A null field reads as 0 and leaves
    // its box unticked.
    for (int i = 0; i < 6; ++i)
        Check2[i]->setChecked(answer.Fields(QStringLiteral("xuanze%1").arg(i + 1)).toDouble() ==
                              1.0);

    // A question deleted from the bank since the exam shows an empty
    // question and the student's written answer, so that it can still be
    // scored.
    m_question = m_sheet.openQuestion();
    // Found or not, m_question holds a recordset; as a member it outlives this call, in which the
    // view receives a plain pointer to it.
    const bool found = m_question->RecordCount() > 0;
    const QVariant fullMarks = found ? m_question->Fields(QStringLiteral("zongdefen")) : QVariant();
    // A default QVariant is null, so a missing question and a question without full marks both end
    // in an empty label.
    manfen->setText(
        fullMarks.isNull()
            ? QString()
            : QStringLiteral("（满分 %1）").arg(NumberText::show(fullMarks.toDouble()).trimmed()));
    questionView->showQuestion(m_question.get());
    if (found)
        sound->showQuestion(*m_question);
    else
        sound->leaveQuestion();
    QFile::remove(ScratchDir::file(QStringLiteral("a.rtf")));
    wendatidaan->setPlainText(answer.Fields(QStringLiteral("wendatidaan")).toString());
    wendatizhengquedaan->setPlainText(
        found ? m_question->Fields(QStringLiteral("wendatizhengquedaan")).toString() : QString());
    // Ready for the score: what the teacher types replaces the stored one.
    zongdefen->setFocus();
    zongdefen->selectAll();
}

// Passes the text on unchecked: the caller must have asked scoreAcceptable first and has to handle
// the DbError.
void pingjuan::SaveCurrentData()
{
    m_sheet.SaveCurrentData(zongdefen->text());
}

void pingjuan::reloadAfterConflict(const QString& reason)
{
    // Taken from the screen before MyConndb runs, because that call goes to the first answer and
    // overwrites the field.
    const double paixuShown = NumberText::read(paixu->text());
    Messages::show(reason + QStringLiteral("\n本题的得分没有保存，下面显示的是现在保存的内容。"),
                   QString(), Messages::Icon::Warning);
    if (!MyConndb())
        return;
    Recordset& answers = m_sheet.answers();
    // Searches by number, since the reload starts again at the first row: with 7 shown, it steps
    // on until paixu is 7. If that answer no longer exists, the search runs to the end and the
    // first answer is shown instead. Testing for the end first avoids reading a field where there
    // is no row.
    while (!answers.isEOF() && answers.Fields(QStringLiteral("paixu")).toDouble() != paixuShown)
        answers.MoveNext();
    if (answers.isEOF())
        answers.MoveFirst();
    MyShowData();
}

// The score is saved while the recordset still stands on the answer it belongs to; stepping first
// would store it with the neighbour. Just the sign of `direction` counts.
void pingjuan::move(int direction)
{
    sound->leaveQuestion();
    if (!m_sheet.hasAnswers())
        return;
    Recordset& answers = m_sheet.answers();
    if (answers.isBOF() || answers.isEOF())
        return;
    if (!scoreAcceptable())
        return; // the typed score stays for correcting
    try {
        SaveCurrentData();
    } catch (const DbError& error) {
        reloadAfterConflict(error.message());
        return;
    }
    wendatidaan->clear();
    if (direction < 0) {
        answers.MovePrevious();
        // Stepping back from the first answer lands before the list, so the position returns to
        // the first; the other branch does the same at the end. The score has been saved even when
        // the question stays the same.
        if (answers.isBOF())
            answers.MoveFirst();
    } else {
        answers.MoveNext();
        if (answers.isEOF())
            answers.MoveLast();
    }
    MyShowData();
}

void pingjuan::Command1_Click()
{
    move(-1);
}

void pingjuan::Command2_Click()
{
    move(+1);
}

// The comparison comes first, so an unscored answer, shown as empty text and left empty, passes
// without a prompt.
bool pingjuan::scoreAcceptable()
{
    // A stored score shown again is taken as it is; what the teacher typed
    // must be a number.
    return zongdefen->text() == m_shownScore || ScoreInput::confirm(zongdefen);
}

void pingjuan::Command3_Click()
{
    if (!scoreAcceptable())
        return; // nothing stored; the window stays for the correction
    if (Messages::ask(QStringLiteral("是否保存评卷后的成绩？")) && m_sheet.hasAnswers()) {
        // Answering no here still stores the result; it just passes graded as false.
        const bool graded = Messages::ask(QStringLiteral("是否将本试卷设置为已经评卷完毕？"));
        try {
            const double total = m_sheet.finish(zongdefen->text(), graded);
            // Reached after finish has returned; a DbError skips both the signal and the total.
            emit resultStored(kaoshiID->text());
            Messages::show(GradingSheet::finishedText(total));
        } catch (const DbError& error) {
            // Nothing of this step was stored; the teacher opens the exam
            // again to see the other grading.
            Messages::show(error.message(QStringLiteral("本次评卷的成绩没有保存")), QString(),
                           Messages::Icon::Warning);
        }
    }
    // Every path past the score check ends here: saving declined, stored or failed, the window
    // closes. Scores saved while moving are not undone.
    sound->leaveQuestion();
    close();
}
