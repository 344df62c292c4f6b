#pragma once

#include "examadmin/students/StudentNoteDialog.h"

class QPlainTextEdit;

// "输入评语": a teacher's comment on the student the record editor shows.
// Modal over the editor; storing one comment closes it.
class inputpingyu : public StudentNoteDialog
{
    Q_OBJECT

public:
    inputpingyu(const QString& studentId, const QString& studentName, QWidget* parent = nullptr);

    QPlainTextEdit* pingyu = nullptr;
    QLineEdit* laoshi = nullptr;

protected:
    bool store() override;
};
