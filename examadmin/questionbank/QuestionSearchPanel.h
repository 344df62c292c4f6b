#pragma once

#include "common/db/Recordset.h"

#include <QWidget>

class DataGrid;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class RichTextField;

// The search part that the question search and the question picker share:
// four filters, "查询(&Q)", the result list and the preview "题目内容" of the
// current result's question text.
class QuestionSearchPanel : public QWidget
{
    Q_OBJECT

public:
    explicit QuestionSearchPanel(QWidget* parent = nullptr);

    QCheckBox* Check1 = nullptr; // 考试描述
    QLineEdit* shitimiaoshu = nullptr;
    QCheckBox* Check2 = nullptr; // 年级
    QComboBox* nianji = nullptr;
    QCheckBox* Check3 = nullptr; // 测试知识点
    QLineEdit* ceshizhishidian = nullptr;
    QCheckBox* kebieCheck = nullptr; // 考试课程
    QComboBox* kebie = nullptr;
    QPushButton* Command1 = nullptr; // 查询(&Q)
    DataGrid* DataGrid1 = nullptr;
    RichTextField* shitineirong = nullptr; // the preview

    // The result list (empty before the first search).
    RecordsetPtr results() const { return m_results; }

    // "查询(&Q)": reads the questions of the ticked filters into the list;
    // with no filter ticked says so and leaves the list as it was.
    void search();

    // Reads the last search again (after a deletion elsewhere, for instance).
    void showResults(RecordsetPtr results);

signals:
    // A search ran and found that many questions.
    void searched(int found);

private:
    void showPreview();

    RecordsetPtr m_results;
};
