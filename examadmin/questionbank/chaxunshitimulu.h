#pragma once

#include "examadmin/questionbank/PaperListWindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// "查询试题": finds papers by five filters, deletes a paper with its
// membership rows, and hands the current paper to the question editor or to
// paper printing.
class chaxunshitimulu : public PaperListWindow
{
    Q_OBJECT

public:
    explicit chaxunshitimulu(QWidget* parent = nullptr);

    QCheckBox* kemuCheck = nullptr;
    QComboBox* kebie = nullptr;
    QCheckBox* nianjiCheck = nullptr;
    QComboBox* nianji = nullptr;
    QCheckBox* tihaoCheck = nullptr;
    QLineEdit* id = nullptr;
    QCheckBox* kaoshileixingCheck = nullptr;
    QComboBox* kaoshileixing = nullptr;
    QCheckBox* shitimiaoshuCheck = nullptr;
    QLineEdit* shitimiaoshu = nullptr;
    // Commands: "查询(&Q)", "删除", "输入当前考试项的题目",
    // "生成当前考试的Word格式试卷", "ESC退出".

    // "查询(&Q)".
    void Command1_Click() override;
    // "删除": the current paper and its membership rows, after asking.
    void Command2_Click() override;
};
