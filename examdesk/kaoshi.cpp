#include "examdesk/kaoshi.h"

#include "common/app/MsgForm.h"
#include "common/app/ProcessValues.h"
#include "common/db/Connection.h"
#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/exam/ExamTime.h"
#include "common/ui/QuestionView.h"
#include "common/ui/RichTextField.h"
#include "common/ui/SoundControls.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "common/util/NumberText.h"
#include "common/util/ScratchDir.h"
#include "examdesk/beginkaoshiForm.h"
#include "examdesk/showchengji.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kChoiceSingle = QStringLiteral("单选题");

QString plainNumber(double value)
{
    return QString::number(value, 'g', 15);
}

// The longest pause between two tries to reach the database again.
constexpr int kLongestPauseSeconds = 8;

} // namespace

kaoshi::kaoshi(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("kaoshi"));
    setWindowTitle(QStringLiteral("Zelbrin考试系统"));
    buildLayout();
    installKeyHandling();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &kaoshi::Timer1_Timer);
    chonglian = new QTimer(this);
    chonglian->setObjectName(QStringLiteral("chonglian"));
    chonglian->setSingleShot(true);
    connect(chonglian, &QTimer::timeout, this, &kaoshi::tryServerAgain);
    connect(Command1, &QPushButton::clicked, this, &kaoshi::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &kaoshi::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &kaoshi::Command3_Click);
}

kaoshi::~kaoshi() = default;

QString kaoshi::timeText(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

qint64 kaoshi::elapsedMinutes(const QDateTime& a, const QDateTime& b)
{
    return ExamTime::elapsedMinutes(a, b);
}

double kaoshi::remainingMinutes() const
{
    return ExamTime::minutesLeft(StartTime, NumberText::read(kaoshishijian->text()),
                                 m_attempt.extraMinutes(), Clock::GetServerTime());
}

void kaoshi::showTimes()
{
    // The attempt's own end: its start, its length and the minutes a
    // teacher added, also when it goes on after a breakdown.
    EndTime = StartTime.addSecs(
        qint64((NumberText::read(kaoshishijian->text()) + m_attempt.extraMinutes()) * 60));
    jieshushijian1->setText(timeText(EndTime));
    shengyushijian->setText(plainNumber(remainingMinutes()));
}

bool kaoshi::load()
{
    ExamAttempt::prepareConnection();
    beginkaoshiForm signIn(this);
    signIn.exec();
    if (!ProcessValues::SignInConfirmed)
        return false;
    shitimuluid->setText(signIn.paperNumber());
    kaoshirenxuehao->setText(signIn.studentNumber());
    return MyConndb();
}

bool kaoshi::MyConndb()
{
    BusyNotice busy(this);
    StartTime = Clock::GetServerTime();
    kaishishijian1->setText(timeText(StartTime));
    sound->setUp();

    const ExamAttempt::Admission admission =
        m_attempt.admit(kaoshirenxuehao->text(), shitimuluid->text());
    if (admission != ExamAttempt::Admission::Admitted) {
        Messages::show(ExamAttempt::messageFor(admission));
        return false;
    }

    Recordset& paper = m_attempt.paper();
    const QVariant minutes = paper.Fields(QStringLiteral("kaoshishijian"));
    kaoshishijian->setText(minutes.isValid() ? plainNumber(minutes.toDouble()) : QString());
    CurrentTime = Clock::GetServerTime();
    dangqianshijian1->setText(timeText(CurrentTime));
    showTimes();
    shitimiaoshu->setText(paper.Fields(QStringLiteral("shitimiaoshu")).toString());
    kebie->setText(paper.Fields(QStringLiteral("timukebie")).toString());
    kaoshileixing->setText(paper.Fields(QStringLiteral("kaoshileixing")).toString());
    kaoshifaqidanwei->setText(paper.Fields(QStringLiteral("kaoshifaqidanwei")).toString());
    kaoshizhixingdanwei->setText(paper.Fields(QStringLiteral("kaoshizhixingdanwei")).toString());
    // A text longer than its field is shown from its beginning, whole in
    // its tool tip.
    for (QLineEdit* field :
         {shitimiaoshu, kebie, kaoshileixing, kaoshifaqidanwei, kaoshizhixingdanwei}) {
        field->setCursorPosition(0);
        field->setToolTip(field->text());
    }

    Recordset& student = m_attempt.student();
    kaoshirenxingming->setText(student.Fields(QStringLiteral("Name")).toString());
    nianji->setText(student.Fields(QStringLiteral("nianji")).toString());
    banji->setText(student.Fields(QStringLiteral("banji")).toString());

    const ExamAttempt::Admission started = m_attempt.start(Clock::GetServerTime());
    if (started != ExamAttempt::Admission::Admitted) {
        Messages::show(ExamAttempt::messageFor(started));
        return false;
    }
    kaoshiID->setText(m_attempt.attemptId());
    // Answers this machine kept when it lost the database last time.
    reach([this] { m_attempt.storeKept(); });
    StartTime = m_attempt.startedAt();
    kaishishijian1->setText(timeText(StartTime));
    showTimes();
    Timer1->start();
    MyShowData();
    // An attempt that goes on after its end is handed in at once, with the
    // answers it stored before.
    if (m_attempt.isResume() && remainingMinutes() <= 0)
        QTimer::singleShot(0, this, &QWidget::close);
    return true;
}

void kaoshi::MyShowData()
{
    Recordset& rows = m_attempt.AnswerRows();
    if (rows.RecordCount() == 0 || rows.isBOF() || rows.isEOF())
        return;
    const ExamAttempt::Answer stored = m_attempt.storedAnswer();
    for (int i = 0; i < 6; ++i)
        Check2[i]->setChecked(stored.ticks[i] == 1);
    timushuoming->setPlainText(rows.Fields(QStringLiteral("timushuoming")).toString());

    m_question = questionOf(rows.Fields(QStringLiteral("shitiid")));
    // A question deleted from the bank after the paper was made still has its
    // answer row: it shows empty and takes a written answer, rather than
    // ending the exam.
    shitileixing = questionView->showQuestion(m_question.get());
    if (m_question->RecordCount() > 0)
        sound->showQuestion(*m_question);
    QFile::remove(ScratchDir::file(QStringLiteral("a.rtf")));
    // Once time is up the choices are shown without their tick boxes.
    if (m_timeUp)
        for (QCheckBox* box : std::as_const(Check2))
            box->hide();
    wendatidaan->setPlainText(stored.text);
    // Typing goes on at the end of what was written before.
    wendatidaan->moveCursor(QTextCursor::End);
}

ExamAttempt::Answer kaoshi::answerOnScreen() const
{
    ExamAttempt::Answer answer;
    for (int i = 0; i < 6; ++i)
        answer.ticks[i] = Check2[i]->isChecked() ? 1 : 0;
    answer.text = wendatidaan->toPlainText();
    return answer;
}

RecordsetPtr kaoshi::questionOf(const QVariant& questionId)
{
    const QString key = questionId.toString();
    auto it = m_questions.constFind(key);
    if (it == m_questions.constEnd())
        it = m_questions.insert(key, ExamAttempt::openQuestion(questionId));
    return it.value();
}

void kaoshi::move(int direction)
{
    sound->leaveQuestion();
    Recordset& rows = m_attempt.AnswerRows();
    if (rows.RecordCount() == 0 || rows.isBOF() || rows.isEOF())
        return;
    if (m_away)
        m_attempt.keep(answerOnScreen());
    else
        reach([this] { m_attempt.SaveCurrentData(answerOnScreen()); });
    const int from = rows.position();
    const int to = qBound(0, from + direction, rows.RecordCount() - 1);
    const QString question =
        rows.valueAt(to, rows.columnIndex(QStringLiteral("shitiid"))).toString();
    if (m_away && !m_questions.contains(question)) {
        showAway(QStringLiteral("这道题还没有显示过，连接恢复后才能显示。"));
        return;
    }
    wendatidaan->clear();
    rows.moveTo(to);
    if (!reach([this] { MyShowData(); })) {
        rows.moveTo(from);
        MyShowData();
    }
}

void kaoshi::Command1_Click()
{
    if (!m_timeUp)
        move(-1);
}

void kaoshi::Command2_Click()
{
    if (!m_timeUp)
        move(+1);
}

void kaoshi::Command3_Click()
{
    if (Messages::ask(QStringLiteral("你确认结束考试吗？")))
        close();
}

void kaoshi::CheckIfDanXuan(int index)
{
    if (shitileixing != kChoiceSingle)
        return;
    for (int i = 0; i < 6; ++i)
        if (i != index)
            Check2[i]->setChecked(false);
}

bool kaoshi::MyKeyDown(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
        Command1_Click();
        return true;
    case Qt::Key_PageDown:
        Command2_Click();
        return true;
    case Qt::Key_F1:
    case Qt::Key_F2:
    case Qt::Key_F3:
    case Qt::Key_F4:
    case Qt::Key_F5:
    case Qt::Key_F6: {
        const int i = key - Qt::Key_F1;
        if (!m_timeUp && !Frame6->isHidden() && !Label1[i]->isHidden()) {
            Check2[i]->setChecked(!Check2[i]->isChecked());
            CheckIfDanXuan(i);
        }
        return true;
    }
    case Qt::Key_F7:
        if (!m_timeUp && !Frame5->isHidden())
            wendatidaan->setFocus();
        return true;
    case Qt::Key_F8:
        sound->play();
        return true;
    case Qt::Key_F9:
        sound->stop();
        return true;
    case Qt::Key_F10:
        Command3_Click();
        return true;
    default:
        return false;
    }
}

void kaoshi::Timer1_Timer()
{
    if (m_closing)
        return;
    CurrentTime = Clock::GetServerTime();
    dangqianshijian1->setText(timeText(CurrentTime));
    // What the room changed: minutes added, or the attempt ended by a
    // teacher. A look the database cannot answer is taken again next tick.
    if (!m_away) {
        try {
            bool ended = false;
            if (reach([&] { ended = !m_attempt.followRoom(CurrentTime, !m_timeUp); }) && ended) {
                showResult(m_attempt.handIn(answerOnScreen()));
                close();
                return;
            }
        } catch (const DbError&) {
        }
    }
    showTimes();
    const double remaining = remainingMinutes();
    // A safety copy of the answer on screen, so that a machine that dies
    // loses at most the last few seconds of typing.
    if (!m_timeUp)
        saveAnswer();
    if (remaining <= 5) {
        Label15->setText(QStringLiteral("考试很快就要结束！请抓紧时间！"));
        Label15->show();
    }
    if (remaining <= 0) {
        // Stored once as time runs out; later ticks find nothing changed.
        saveAnswer();
        Label15->setText(QStringLiteral(
            "考试已经结束，本系统将在2分钟后自动关闭！请按“结束考试”按钮退出考试。"));
        Label15->show();
        Command1->setEnabled(false);
        Command2->setEnabled(false);
        for (QCheckBox* box : qAsConst(Check2))
            box->hide();
        wendatidaan->hide();
        m_timeUp = true;
    }
    if (m_away)
        showAway();
    else if (remaining <= -2) {
        m_autoClose = true;
        close();
    }
}

void kaoshi::saveAnswer()
{
    if (m_away)
        m_attempt.keep(answerOnScreen());
    else
        reach([this] { m_attempt.saveIfChanged(answerOnScreen()); });
}

bool kaoshi::reach(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::ConnectionLost && !e.isPassing())
            throw;
        qWarning("exam: the database cannot be reached: %s", qPrintable(e.technicalText()));
        loseServer();
        return false;
    }
}

void kaoshi::loseServer()
{
    if (!m_away) {
        m_away = true;
        m_pauseSeconds = 1;
        chonglian->start(m_pauseSeconds * 1000);
    }
    showAway();
}

void kaoshi::tryServerAgain()
{
    bool back = false;
    bool ended = false;
    try {
        back = Db::Connection::of(Db::SharedConnection()).reconnect();
        if (back) {
            m_attempt.storeKept();
            ended = !m_attempt.followRoom(Clock::GetServerTime(), !m_timeUp);
        }
    } catch (const DbError& e) {
        qWarning("exam: the database is still away: %s", qPrintable(e.technicalText()));
        back = false;
    }
    if (!back) {
        m_pauseSeconds = qMin(m_pauseSeconds * 2, kLongestPauseSeconds);
        chonglian->start(m_pauseSeconds * 1000);
        return;
    }
    qInfo("exam: the database is back; every kept answer is stored");
    m_away = false;
    lianjie->hide();
    // A teacher who ended the attempt meanwhile has handed it in; a hand-in
    // asked for while the database was away, or one that time called for,
    // goes ahead now.
    if (ended) {
        showResult(m_attempt.handIn(answerOnScreen()));
        close();
    } else if (m_handInWanted) {
        close();
    }
}

void kaoshi::showAway(const QString& note)
{
    QString text;
    if (remainingMinutes() <= 0)
        text = QStringLiteral("考试时间已到，与服务器的连接仍未恢复。你的答案保存在这台机器上，"
                              "请举手告诉监考老师。");
    else if (m_handInWanted)
        text = QStringLiteral("与服务器的连接中断，正在重新连接……连接恢复后自动交卷，请稍候。");
    else
        text = QStringLiteral("与服务器的连接中断，正在重新连接……你的答案保存在这台机器上，"
                              "请继续答题。");
    if (!note.isEmpty())
        text += note;
    lianjie->setText(text);
    lianjie->show();
}

void kaoshi::closeEvent(QCloseEvent* event)
{
    if (m_closing || m_attempt.attemptId().isEmpty() || m_attempt.isHandedIn()) {
        event->accept();
        return;
    }
    m_closing = true;
    Timer1->stop();
    sound->leaveQuestion();
    double total = 0;
    if (!m_away && reach([&] { total = m_attempt.handIn(answerOnScreen()); })) {
        showResult(total);
        event->accept();
        return;
    }
    // The database is away: every answer stays on this machine.
    m_attempt.keep(answerOnScreen());
    if (remainingMinutes() > 0 || m_autoClose) {
        // The hand-in waits for the database; the window stays.
        m_closing = false;
        m_handInWanted = true;
        Timer1->start();
        showAway();
        event->ignore();
        return;
    }
    // Time is up and the student leaves the machine: the answers wait on
    // its disk for a resume that a teacher allows.
    Messages::show(QStringLiteral("与服务器的连接没有恢复，你的答案保存在这台机器上。"
                                  "请告诉监考老师：老师允许继续考试后，在这台机器上重新登录，"
                                  "答案就会交上。"));
    event->accept();
}

void kaoshi::showResult(double total)
{
    m_closing = true;
    Timer1->stop();
    m_result = new showchengji(ExamAttempt::resultText(total));
    m_result->setAttribute(Qt::WA_DeleteOnClose);
    m_result->show();
}
