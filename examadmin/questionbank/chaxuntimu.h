#pragma once

#include <QWidget>

class QPushButton;
class QuestionSearchPanel;

// "查询题目": finds questions in the whole bank and deletes them. Deleting a
// question removes its question row only; papers that held it keep their
// membership rows, and the editor reports the question as deleted there.
class chaxuntimu : public QWidget
{
    Q_OBJECT

public:
    explicit chaxuntimu(QWidget* parent = nullptr);

    QuestionSearchPanel* search = nullptr;
    QPushButton* Command2 = nullptr; // 删除
    QPushButton* Command3 = nullptr; // ESC退出

    // "删除": deletes the current question from the bank after asking.
    void Command2_Click();
};
