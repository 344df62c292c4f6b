#pragma once

#include "common/db/Recordset.h"
#include "common/db/SqlFilter.h"

#include <QDialog>
#include <QList>
#include <QWidget>

class DataGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class chaxunstudent;

// "输入资料": asks for the new value of a bulk change, offering the list the
// record editor offers for that field (free typing allowed, as there).
class GetInput : public QDialog
{
    Q_OBJECT

public:
    GetInput(chaxunstudent* query, const QString& column);

    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command1 = nullptr; // "确定"
    QPushButton* Command2 = nullptr; // "取消"

    // "确定": hands the shown input to the query window and closes.
    void Command1_Click();

private:
    chaxunstudent* m_query;
};

// "查询学生": finds students by up to six criteria, lists them, opens one in
// the record editor, deletes one, changes one field of all found students
// at once, prints them and exports them as a workbook.
class chaxunstudent : public QWidget
{
    Q_OBJECT

public:
    explicit chaxunstudent(QWidget* parent = nullptr);

    // Check1: the six criteria's boxes, in order.
    QCheckBox* xuehaoCheck = nullptr;
    QCheckBox* nameCheck = nullptr;
    QCheckBox* nianjiCheck = nullptr;
    QCheckBox* banjiCheck = nullptr;
    QCheckBox* ruxueshijianCheck = nullptr;
    QCheckBox* dangqianzhuangtaiCheck = nullptr;
    QLineEdit* id = nullptr;
    QLineEdit* myname = nullptr;
    QComboBox* nianji = nullptr;
    QComboBox* banji = nullptr;
    QLineEdit* ruxueshijian = nullptr;
    QComboBox* dangqianzhuangtai = nullptr;
    QLineEdit* baobiaobiaoti = nullptr;
    DataGrid* DataGrid1 = nullptr;

    QPushButton* chaxun = nullptr;      // "查询(&Q)"
    QPushButton* chakan = nullptr;      // "查看当前纪录信息"
    QPushButton* shanchu = nullptr;     // "删除"
    QList<QPushButton*> jitixiugai;     // the five "集体修改" commands
    QPushButton* dayinshuju = nullptr;  // "打印数据"
    QPushButton* daochuexcel = nullptr; // "导出Excel"
    QPushButton* tuichu = nullptr;      // "ESC退出"

    // The last query (its text and values), and the bulk change's exchange
    // with the prompt window.
    SqlFilter SQLStr;
    QString getwhat;
    QString returndata;

    void chaxun_Click();
    void chakan_Click();
    void shanchu_Click();
    // The bulk change of one of the five fields, by its index in jitixiugai.
    void jitixiugai_Click(int which);
    void dayinshuju_Click();
    void daochuexcel_Click();
    // Reads the found students again (after the record editor saved one),
    // keeping the current row and the scroll position.
    void rereadResult();

    RecordsetPtr result() const { return m_result; }

private:
    void showResult(RecordsetPtr rows);

    RecordsetPtr m_result;
};
