#pragma once

#include "examadmin/students/StudentNoteDialog.h"

class DatePicker;
class QComboBox;
class QPlainTextEdit;

// "录入奖罚信息": rewards and penalties of the student the record editor
// shows. Modal over the editor; the fields keep their contents after each
// store, so that several similar entries can be made in a row.
class inputjiangfa : public StudentNoteDialog
{
    Q_OBJECT

public:
    inputjiangfa(const QString& studentId, const QString& studentName, QWidget* parent = nullptr);

    QLineEdit* jiangfamingcheng = nullptr;
    QLineEdit* zhixingdanwei = nullptr;
    QComboBox* jibie = nullptr;
    DatePicker* shijian = nullptr;
    QPlainTextEdit* beizhu = nullptr;

protected:
    bool store() override;
};
