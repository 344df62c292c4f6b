#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QuestionSearchPanel;

// The question picker, modal over the question editor: finds questions in
// the bank and adds them one at a time to the editor's paper. Each addition
// is a new membership row after the paper's last question, in steps of 10,
// carrying the question's bank scores and correct answers as they are at
// that moment. Question rows are never changed here.
class chaxuntimubingtianjia : public QDialog
{
    Q_OBJECT

public:
    // Reads the editor's position field now and its paper field at every
    // addition.
    chaxuntimubingtianjia(QLineEdit* editorPaixu, QLineEdit* editorShitimuluid,
                          QWidget* parent = nullptr);

    QuestionSearchPanel* search = nullptr;
    QPushButton* Command2 = nullptr; // 添加当前题目到当前编辑的试卷中
    QPushButton* Command3 = nullptr; // 退出
    QLabel* Label1 = nullptr;        // 数据处理完毕！
    QLineEdit* paixu = nullptr;      // hidden: the position last given
    QTimer* Timer1 = nullptr;

    // "添加当前题目到当前编辑的试卷中".
    void Command2_Click();
    // The status line's timer: hides "数据处理完毕！".
    void Timer1_Timer();

private:
    QPointer<QLineEdit> m_editorPaper;
};
