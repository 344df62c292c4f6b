#pragma once

#include "common/db/Recordset.h"

#include <QWidget>

class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "输入试题目录": creates papers and lists all of them. The list can be
// edited in place; an edited cell is written to its paper at once. From the
// list's current paper the teacher goes on to its questions or its printing.
class inputshitimulu : public QWidget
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
    DataGrid* DataGrid1 = nullptr;
    QPushButton* Command1 = nullptr; // 保存(&S)
    QPushButton* Command2 = nullptr; // 删除(&D)
    QPushButton* Command3 = nullptr; // 输入当前考试项的题目
    QPushButton* Command4 = nullptr; // 生成当前考试的试卷
    QPushButton* Command5 = nullptr; // 退出(&X)

    // "保存(&S)": a new paper from the fields; the fields stay for the next
    // paper except the description.
    void Command1_Click();
    // "删除(&D)": deletes the current paper at once; its membership rows stay.
    void Command2_Click();
    // "输入当前考试项的题目": the question editor for the current paper.
    void Command3_Click();
    // "生成当前考试的试卷": paper printing for the current paper.
    void Command4_Click();

private:
    RecordsetPtr m_papers;
};
