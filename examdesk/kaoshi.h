#pragma once

#include "examdesk/ExamAttempt.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QuestionView;
class RichTextField;
class SoundControls;
class showchengji;

// The exam window: loads the paper after the sign-in, writes the attempt's
// rows, shows the questions one at a time against the clock, and hands the
// paper in when it closes, whatever closes it.
class kaoshi : public QMainWindow
{
    Q_OBJECT

public:
    explicit kaoshi(QWidget* parent = nullptr);
    ~kaoshi() override;

    // Loading: the sign-in, the admission checks and the attempt's rows.
    // False when the program is to end here (given up or refused; the
    // refusal's message has been shown).
    bool load();

    // Loading steps 5 to 16 for a student and paper already signed in.
    bool MyConndb();
    void MyShowData();
    void CheckIfDanXuan(int index);
    // A key of the window's keyboard commands; true when it was one of them.
    bool MyKeyDown(int key);

    ExamAttempt& attempt() { return m_attempt; }
    ExamAttempt::Answer answerOnScreen() const;
    // Minutes from a to b counted as minute boundaries crossed.
    static qint64 elapsedMinutes(const QDateTime& a, const QDateTime& b);
    bool isTimeUp() const { return m_timeUp; }
    // True while the database cannot be reached: the answers are kept on
    // this machine and the connection is tried again with a growing pause.
    bool isAway() const { return m_away; }
    QPointer<showchengji> resultWindow() const { return m_result; }

    // Fields, named as the window names them.
    QLineEdit* shitimuluid = nullptr;
    QLineEdit* shitimiaoshu = nullptr;
    QLineEdit* kebie = nullptr;
    QLineEdit* kaoshileixing = nullptr;
    QLineEdit* kaoshifaqidanwei = nullptr;
    QLineEdit* kaoshizhixingdanwei = nullptr;
    QLineEdit* kaoshirenxuehao = nullptr;
    QLineEdit* kaoshirenxingming = nullptr;
    QLineEdit* nianji = nullptr;
    QLineEdit* banji = nullptr;
    QLineEdit* kaishishijian1 = nullptr;
    QLineEdit* jieshushijian1 = nullptr;
    QLineEdit* kaoshishijian = nullptr;
    QLineEdit* dangqianshijian1 = nullptr;
    QLineEdit* shengyushijian = nullptr;
    QLineEdit* kaoshiID = nullptr;
    QuestionView* questionView = nullptr; // the widgets from shitineirong to Frame5
    RichTextField* shitineirong = nullptr;
    QPlainTextEdit* timushuoming = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* lianjie = nullptr; // what became of the connection to the database
    QString shitileixing;      // hidden: the type that drives the layout
    QGroupBox* Frame6 = nullptr;
    QList<QCheckBox*> Check2;
    QList<QLabel*> Label1;
    QList<RichTextField*> wenti;
    QList<QLabel*> Label21;
    QGroupBox* Frame5 = nullptr;
    QLabel* Label19 = nullptr;
    QPlainTextEdit* wendatidaan = nullptr;
    QPushButton* Command1 = nullptr; // 上一题(Page Up)
    QPushButton* Command2 = nullptr; // 下一题(Page Down)
    QPushButton* Command3 = nullptr; // 结束考试(F10)
    SoundControls* sound = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* chonglian = nullptr; // the next try to reach the database

    QDateTime StartTime;
    QDateTime CurrentTime;
    QDateTime EndTime;

public slots:
    // One tick of the clock (every 3000 ms).
    void Timer1_Timer();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void installKeyHandling();
    void move(int direction);
    double remainingMinutes() const;
    void showTimes();
    void showResult(double total);
    static QString timeText(const QDateTime& time);
    // Runs a step on the database; a connection that is gone (or a file
    // another program holds) makes the window go on without it: false.
    // Other failures go to the caller.
    bool reach(const std::function<void()>& step);
    void loseServer();
    void tryServerAgain();
    void showAway(const QString& note = QString());
    // Stores the answer on screen, or keeps it on this machine while the
    // database cannot be reached.
    void saveAnswer();
    // The question of an answer row, read once and then held: while the
    // database is away the questions already shown can still be shown.
    RecordsetPtr questionOf(const QVariant& questionId);

    ExamAttempt m_attempt;
    RecordsetPtr m_question; // QuestionRow
    bool m_timeUp = false;
    bool m_closing = false;
    bool m_away = false;
    bool m_handInWanted = false; // hand in as soon as the database is back
    bool m_autoClose = false;    // the window closes itself as time has run out
    int m_pauseSeconds = 0;
    QHash<QString, RecordsetPtr> m_questions;
    QPointer<showchengji> m_result;
};
