#pragma once

#include "common/db/Recordset.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

// The signed-in teacher changes his own password: the current one, the new
// one twice. The stored password is replaced by the hash of the new one.
class ChangePasswordForm : public QWidget
{
    Q_OBJECT

public:
    explicit ChangePasswordForm(QWidget* parent = nullptr);

    QLineEdit* Text1 = nullptr;      // the current password
    QLineEdit* Text2 = nullptr;      // the new password
    QLineEdit* Text3 = nullptr;      // the new password again
    QPushButton* Command1 = nullptr; // "保存"
    QPushButton* Command2 = nullptr; // "退出"

    // "保存": checks in order, asks, and stores the new password.
    void Command1_Click();
    // "退出".
    void Command2_Click();

private:
    RecordsetPtr m_teacher; // the signed-in teacher's row, read afresh by each "保存"
};
