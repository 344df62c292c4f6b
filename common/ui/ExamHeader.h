#pragma once

#include <QGroupBox>
#include <QList>

class QLineEdit;

// The paper and the student of an attempt, as the exam window and the
// grading window head the question: ten read-only fields beside their
// captions, in the order and the number per row each window gives, the
// paper's and the student's numbers wide enough for every digit.
class ExamHeader : public QGroupBox
{
    Q_OBJECT

public:
    enum Field {
        PaperNumber,   // 试题目录ID
        Description,   // 试题描述
        Subject,       // 试题科目
        ExamType,      // 考试类型
        SetBy,         // 考试发起单位
        HeldBy,        // 考试执行单位
        StudentNumber, // 考试人学号
        StudentName,   // 考试人姓名
        Grade,         // 考试人年级
        Class,         // 考试人班级
    };

    ExamHeader(const QList<Field>& order, int perRow, QWidget* parent);

    QLineEdit* field(Field which) const { return m_fields.at(which); }

private:
    QList<QLineEdit*> m_fields; // by Field
};
