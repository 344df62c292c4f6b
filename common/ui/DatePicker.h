#pragma once

#include <QDate>
#include <QDateEdit>

// A date field with a calendar that drops down. The program reads and sets
// its date with value() and setValue(); userChanged is raised only when the
// user changes the date (typing, the arrows, the calendar), never when the
// program sets it.
class DatePicker : public QDateEdit
{
    Q_OBJECT

public:
    explicit DatePicker(QWidget* parent = nullptr);
    explicit DatePicker(const QDate& date, QWidget* parent = nullptr);

    QDate value() const { return date(); }
    // Sets the date without raising userChanged.
    void setValue(const QDate& date);

signals:
    void userChanged(const QDate& date);

private:
    void onDateChanged(const QDate& date);

    bool m_settingValue = false;
};
