#pragma once

#include "examadmin/questionbank/PaperListWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;

// "输入试题目录": creates papers and lists all of them. The list can be
// edited in place; an edited cell is written to its paper at once. From the
// list's current paper the teacher goes on to its questions or its printing.
class inputshitimulu : public PaperListWindow
{
    Q_OBJECT

public:
    explicit inputshitimulu(QWidget* parent = nullptr);

    QLineEdit* shitimiaoshu = nullptr;
    QComboBox* nianji = nullptr;
    QComboBox* timukebie = nullptr;
    QComboBox* kaoshileixing = nullptr;
    QComboBox* kaoshijibie = nullptr;
    QLineEdit* kaoshifaqidanwei = nullptr;
    QLineEdit* kaoshizhixingdanwei = nullptr;
    QLineEdit* jigefenshu = nullptr;
    QLineEdit* lianghaofenshu = nullptr;
    QLineEdit* youxiufenshu = nullptr;
    QLineEdit* zongfenshu = nullptr;
    QLineEdit* kaoshishijian = nullptr;
    QLineEdit* chutilaoshi = nullptr;
    QLabel* Label14 = nullptr; // the note on Tab and the editable list
    // Commands: "保存(&S)", "删除(&D)", "输入当前考试项的题目",
    // "生成当前考试的试卷", "退出(&X)".

    // "保存(&S)": a new paper from the fields; the fields stay for the next
    // paper except the description.
    void Command1_Click() override;
    // "删除(&D)": deletes the current paper at once; its membership rows stay.
    void Command2_Click() override;

protected:
    // A description typed and not saved is a paper the teacher would lose:
    // closing asks first.
    void closeEvent(QCloseEvent* event) override;

private:
    bool savePaper();
};
