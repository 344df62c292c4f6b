#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The sign-in of an exam: the student number and the paper number. "确认"
// confirms, "放弃" or any other way of closing gives up.
class beginkaoshiForm : public QDialog
{
    Q_OBJECT

public:
    explicit beginkaoshiForm(QWidget* parent = nullptr);

    bool confirmed() const { return m_confirmed; }
    QString studentNumber() const;
    QString paperNumber() const;

    QLineEdit* Text1 = nullptr;      // 学号
    QLineEdit* Text2 = nullptr;      // 试卷号
    QPushButton* Command1 = nullptr; // 确认
    QPushButton* Command2 = nullptr; // 放弃
    QLabel* Label3 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirm();
    void giveUp();

    bool m_confirmed = false;
};
