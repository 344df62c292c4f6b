#pragma once

#include "common/db/Recordset.h"

#include <QWidget>

class DataGrid;
class DatePicker;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Results of exams held on paper, typed in one student after the other.
// Opened from the main window with an empty list, or handed a student by
// the student record editor, which lists that student's results.
class inputkaoshi : public QWidget
{
    Q_OBJECT

public:
    explicit inputkaoshi(QWidget* parent = nullptr);
    ~inputkaoshi() override;

    // The student record editor's hand-over: its student number, name,
    // grade and class; lists the student's results and puts the focus in
    // the subject.
    void MyConndb(const QString& xuehao, const QString& xingming, const QString& nianjiText,
                  const QString& banjiText);

    // Fields, in tab order.
    QLineEdit* studentid = nullptr;
    QLineEdit* myname = nullptr; // read-only
    QLineEdit* shitimiaoshu = nullptr;
    QComboBox* kaoshikemu = nullptr;
    QComboBox* kaoshifaqidanwei = nullptr;
    QComboBox* kaoshizhixingdanwei = nullptr;
    QComboBox* kaoshijibie = nullptr;
    QComboBox* kaoshileixing = nullptr;
    DatePicker* kaoshishijian = nullptr;
    QLineEdit* kaoshichengji = nullptr;
    QLineEdit* kaoshichengjipaiming = nullptr;
    QPlainTextEdit* kaoshishuoming = nullptr;
    QPushButton* Command1 = nullptr; // 保存(&S)
    QPushButton* Command2 = nullptr; // 退出(&X)
    QPushButton* Command3 = nullptr; // 删除(&D)
    DataGrid* DataGrid1 = nullptr;

    void Command1_Click();
    void Command3_Click();
    // The focus left studentid: shows the name of the typed student number.
    void studentid_LostFocus();
    // The exam name changed: selects the subject the name contains.
    void shitimiaoshu_Change();

signals:
    // A result was stored or deleted for this student number.
    void resultsChanged(const QString& studentNumber);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void fillLists();
    void showList(const QString& studentNumber);

    RecordsetPtr m_list;
    // Grade and class the student record editor handed over, for its student.
    QString m_editorStudent;
    QString m_editorNianji;
    QString m_editorBanji;
};
