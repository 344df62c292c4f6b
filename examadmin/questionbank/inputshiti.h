#pragma once

#include "examadmin/questionbank/ShitiEditing.h"

#include <QList>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RichTextBar;
class RichTextField;
class SoundControls;

// "输入试题": the author writes the questions of one paper. It walks through
// the paper's questions in position order, saves a changed question when the
// author moves on, keeps type and total in step with the ticked correct
// answers, attaches a sound, and removes questions from the paper. Opened by
// the paper windows, which fill in the paper and call MyConndb; one editor
// serves every paper in turn.
class inputshiti : public QWidget
{
    Q_OBJECT

public:
    explicit inputshiti(QWidget* parent = nullptr);
    ~inputshiti() override;

    // The paper, filled by the opener, read-only here.
    QLineEdit* shitimuluid = nullptr;
    QLineEdit* shitimiaoshu = nullptr;
    QLineEdit* kebie = nullptr;
    QLineEdit* nianji = nullptr;

    QLineEdit* shitixuhao = nullptr;
    RichTextField* shitineirong = nullptr;
    std::array<RichTextField*, 6> wenti{};
    std::array<QCheckBox*, 6> Check1{};
    QPlainTextEdit* wendatizhengquedaan = nullptr;
    QComboBox* shitileixing = nullptr;
    QLineEdit* meigexuanzedefen = nullptr;
    QLineEdit* meigecuowujianfen = nullptr;
    QLineEdit* zongdefen = nullptr;
    QLineEdit* paixu = nullptr;
    QLineEdit* ceshizhishidian = nullptr;
    QPlainTextEdit* timushuoming = nullptr;
    QLineEdit* soundfilename = nullptr;
    QGroupBox* Frame3 = nullptr; // 选择题答案
    QGroupBox* Frame4 = nullptr; // 是否正确
    QGroupBox* Frame5 = nullptr; // 问答题\填空题答案
    RichTextBar* formatBar = nullptr;
    SoundControls* sound = nullptr;

    // Hidden fields that carry values.
    QLineEdit* shitiid = nullptr;
    QLineEdit* soundfilenameext = nullptr;
    QLineEdit* duomeitibofangcishu = nullptr;

    QPushButton* Command1 = nullptr; // 上一题
    QPushButton* Command2 = nullptr; // 下一题
    QPushButton* Command3 = nullptr; // 添加新纪录
    QPushButton* Command4 = nullptr; // 保存修改(&U)
    QPushButton* Command5 = nullptr; // 删除
    QPushButton* Command6 = nullptr; // 从旧题库中添加题目
    QPushButton* Command7 = nullptr; // 结束
    QPushButton* Command8 = nullptr; // 文件...

    // Opens the paper named in shitimuluid and shows its last question.
    void MyConndb();
    // Shows the question of the current membership row.
    void MyShowData();
    // Writes the fields into the current question and membership rows;
    // false, with the fields as they were, when the save was refused.
    bool MyOperateData();

    void Command1_Click(); // 上一题
    void Command2_Click(); // 下一题
    void Command3_Click(); // 添加新纪录
    void Command4_Click(); // 保存修改(&U)
    void Command5_Click(); // 删除
    void Command6_Click(); // 从旧题库中添加题目
    void Command8_Click(); // 文件...

    // The offered marks (one per choice) and the changed mark.
    const std::array<int, 6>& offeredMarks() const { return m_offered; }
    bool isChanged() const { return m_changed; }

    // The rows the editor works on (for the windows that hand over to it).
    const ShitiEditing& rows() const { return m_rows; }

protected:
    // Closing (结束, Esc, the frame) with a changed question asks first.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void connectRules();
    void move(int step);
    bool saveIfChanged();
    QuestionContent content() const;
    void showPanels();
    void releasePlayer();
    void forgetSound();
    int tickedCount() const;
    // The rules that run on the author's actions.
    void markTicked();
    void perChoiceEdited();
    void typePicked();
    void choiceEdited(int index);
    void authorChanged();

    ShitiEditing m_rows;
    std::array<int, 6> m_offered{};
    bool m_changed = false;
    bool m_showing = false; // a question is being put into the fields
};
