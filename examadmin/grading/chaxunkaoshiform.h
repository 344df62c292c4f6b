#pragma once

#include "common/db/SqlFilter.h"
#include "examadmin/grading/ResultsQuery.h"

#include <QPrinter>
#include <QWidget>

#include <memory>

class DataGrid;
class DatePicker;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class pingjuan;

// The results window: lists exam results chosen by the ticked filters,
// opens an online exam for grading, prints the list as the results report,
// exports it as an Excel workbook and analyses the paper of the chosen
// result over the listed attempts. The query runs once when it opens.
class chaxunkaoshiform : public QWidget
{
    Q_OBJECT

public:
    explicit chaxunkaoshiform(QWidget* parent = nullptr);
    ~chaxunkaoshiform() override;

    // The filters: each check box decides whether its input takes part.
    QCheckBox* kaoshiriqicheck = nullptr; // 日期
    DatePicker* kaoshiriqi = nullptr;     // 开始：
    DatePicker* jieshuriqi = nullptr;     // 结束：
    QCheckBox* nianjiCheck = nullptr;
    QComboBox* nianji = nullptr;
    QCheckBox* banjiCheck = nullptr;
    QComboBox* banji = nullptr;
    QCheckBox* kemuCheck = nullptr;
    QComboBox* kemu = nullptr;
    QCheckBox* kaoshimiaoshuCheck = nullptr;
    QLineEdit* kaoshimiaoshu = nullptr;
    QCheckBox* shtimuuidCheck = nullptr; // 试题目录号
    QLineEdit* shitimuluid = nullptr;
    QCheckBox* shifoupingjuanCheck = nullptr;
    QComboBox* shifoupingjuan = nullptr; // 是 or 否, nothing chosen at open
    QCheckBox* dangqianzhuangtaiCheck = nullptr;
    QComboBox* dangqianzhuangtai = nullptr;

    QLineEdit* kaoshishijian = nullptr; // the report's date, "yyyy/MM/dd"
    QLineEdit* baobiaobiaoti = nullptr; // the report's title
    DataGrid* DataGrid1 = nullptr;

    QPushButton* Command1 = nullptr; // 查询考试纪录
    QPushButton* Command2 = nullptr; // 评卷
    QPushButton* Command3 = nullptr; // 打印数据
    QPushButton* Command7 = nullptr; // 试卷分析
    QPushButton* Command6 = nullptr; // 导出Excel
    QPushButton* Command4 = nullptr; // 设置打印机
    QPushButton* Command5 = nullptr; // 退出

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command6_Click();
    // Reads the listed results again, keeping the current row and the
    // scroll position (after grading).
    void rereadResults();
    void Command7_Click();

    // The statement of the last query (SQLText); the report runs it again.
    const SqlFilter& SQLText() const { return m_query; }
    // The printer the report prints on, as the printer set-up left it.
    QPrinter& printer() { return *m_printer; }

private:
    void buildLayout();
    void fillLists();
    // The grid's current result when it is an online exam; nullptr when
    // there is none, or (after showing `refusal`) when it was entered by hand.
    RecordsetPtr currentOnlineResult(const QString& refusal);

    SqlFilter m_query;
    ResultsFilters m_filters; // those of the last query
    std::unique_ptr<QPrinter> m_printer;
};
