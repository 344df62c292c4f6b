#pragma once

#include <QDialog>
#include <QPointer>

// The busy notice: a small fixed window titled "信息" with the line
// "正在处理......", shown around a long operation. It has no buttons and no
// time-out; its caller closes it.
class MsgForm : public QDialog
{
    Q_OBJECT

public:
    explicit MsgForm(QWidget* parent = nullptr);

    // Shows the notice without waiting and has it painted at once.
    void showNow();
};

// Shows the busy notice for the lifetime of the object.
class BusyNotice
{
public:
    explicit BusyNotice(QWidget* parent = nullptr);
    ~BusyNotice();
    BusyNotice(const BusyNotice&) = delete;
    BusyNotice& operator=(const BusyNotice&) = delete;

private:
    QPointer<MsgForm> m_form;
};
