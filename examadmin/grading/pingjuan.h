#pragma once

#include "examadmin/grading/GradingSheet.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QuestionView;
class RichTextField;
class SoundControls;

// The grading window: one handed-in exam, question by question, with the
// question beside the student's answer. The teacher types each question's
// score; finishing writes the sum of the question scores as the exam's
// result and may mark the exam graded. One window serves every exam: asking
// to grade another exam loads it into the open window.
class pingjuan : public QWidget
{
    Q_OBJECT

public:
    explicit pingjuan(QWidget* parent = nullptr);
    ~pingjuan() override;

    // Loads the exam named by kaoshiID, shitimuluid and kaoshirenxuehao and
    // shows its first question. False, after its message, when the exam has
    // no answer rows or its paper is gone: the window then closes.
    bool MyConndb();
    void MyShowData();
    void SaveCurrentData();
    double SumFenShu() const { return m_sheet.SumFenShu(); }

    GradingSheet& sheet() { return m_sheet; }

    // The exam: set by the results window before it calls MyConndb.
    QLineEdit* kaoshiID = nullptr; // hidden
    QLineEdit* shitimuluid = nullptr;
    QLineEdit* kaoshirenxuehao = nullptr;
    // Header (read-only).
    QLineEdit* shitimiaoshu = nullptr;
    QLineEdit* kebie = nullptr;
    QLineEdit* nianji = nullptr;
    QLineEdit* kaoshirenxingming = nullptr;
    QLineEdit* kaoshileixing = nullptr;
    QLineEdit* banji = nullptr;
    QLineEdit* kaoshifaqidanwei = nullptr;
    QLineEdit* kaoshizhixingdanwei = nullptr;
    // The question.
    QuestionView* questionView = nullptr; // the widgets from shitineirong to Frame5
    RichTextField* shitineirong = nullptr;
    QLabel* Label16 = nullptr; // "(" + type + ")"
    QPlainTextEdit* timushuoming = nullptr;
    QLineEdit* meigexuanzedefen = nullptr;
    QLineEdit* meigecuowujianfen = nullptr;
    QLineEdit* zongdefen = nullptr; // the one editable score
    QLabel* manfen = nullptr;       // the question's full marks, beside the score
    QLineEdit* paixu = nullptr;     // hidden
    // Choice panel.
    QGroupBox* Frame6 = nullptr;
    QList<QLabel*> Label1;       // 选择1： … 选择6：
    QList<RichTextField*> wenti; // the choice texts
    QList<QCheckBox*> Check1;    // 正确答案: the bank's correct flags
    QList<QCheckBox*> Check2;    // 学生选择: what the student ticked
    // Open-answer panel.
    QGroupBox* Frame5 = nullptr;
    QPlainTextEdit* wendatizhengquedaan = nullptr;
    QPlainTextEdit* wendatidaan = nullptr;
    SoundControls* sound = nullptr;
    QPushButton* Command1 = nullptr; // 上一题
    QPushButton* Command2 = nullptr; // 下一题
    QPushButton* Command3 = nullptr; // 结束评卷

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

signals:
    // The exam's total (and graded mark) were stored: lists showing it read
    // it again.
    void resultStored(const QString& kaoshiId);

private:
    void buildLayout();
    void move(int direction);
    // False, after saying so at the score box, when the teacher typed a
    // score that is no number.
    bool scoreAcceptable();
    // A write refused because another teacher changed the exam meanwhile:
    // says so and shows the exam as it is stored now.
    void reloadAfterConflict(const QString& reason);

    GradingSheet m_sheet;
    RecordsetPtr m_question;
    // The score as the answer row gave it, before the teacher typed.
    QString m_shownScore;
};
