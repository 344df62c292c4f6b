#include "common/ui/DatePicker.h"

#include <QCalendarWidget>
#include <QLocale>

DatePicker::DatePicker(QWidget* parent) : DatePicker(QDate::currentDate(), parent) {}

DatePicker::DatePicker(const QDate& date, QWidget* parent) : QDateEdit(date, parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // A date is ten characters: the field keeps its own width in layouts.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The calendar names months and weekdays in Chinese and starts the week
    // on Monday, as the school's calendars do.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    setLocale(chinese);
    if (QCalendarWidget* calendar = calendarWidget()) {
        calendar->setLocale(chinese);
        calendar->setFirstDayOfWeek(Qt::Monday);
        calendar->setGridVisible(true);
    }
    connect(this, &QDateEdit::dateChanged, this, &DatePicker::onDateChanged);
}

void DatePicker::setValue(const QDate& date)
{
    m_settingValue = true;
    setDate(date);
    m_settingValue = false;
}

void DatePicker::onDateChanged(const QDate& date)
{
    if (!m_settingValue)
        emit userChanged(date);
}
