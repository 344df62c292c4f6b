#pragma once

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

// The one date field of both programs: a line that takes a date typed the
// way it is shown, and a calendar that drops down from its button (or from
// Alt+Down / F4). One Tab leaves the field, as from any line.
//
// Typed forms: 2012-05-06, 2012/5/6, 2012.5.6, 2012年5月6日 and 20120506; a
// field that shows no day (month precision) takes 2012-05, 2012/5 and
// 201205 as well. When the typing ends (Enter, or the focus leaves) the text
// is shown again in the field's own form; a text that is no date stays as
// typed, the field turns red and says what it expects at the field. The
// windows call confirm() before they store, so such a text is never stored.
//
// Up and Down move the date by a day (a month where the field shows none).
// userChanged is raised only when the user changes the date (typing, keys,
// the calendar), never when the program sets it.
class DatePicker : public QLineEdit
{
    Q_OBJECT

public:
    enum class Precision { Day, Month };

    explicit DatePicker(QWidget* parent = nullptr);
    explicit DatePicker(const QDate& date, QWidget* parent = nullptr);

    void setPrecision(Precision precision);
    Precision precision() const { return m_precision; }

    // Whether the field may stay empty (it then holds no date).
    void setEmptyAllowed(bool allowed);
    bool isEmptyAllowed() const { return m_emptyAllowed; }

    // The date of the text in the field; null when it is empty or no date.
    // A field of month precision holds the month's first day.
    QDate value() const;
    // Shows the date (a null date empties the field) without raising
    // userChanged.
    void setValue(const QDate& date);

    // What is wrong with the text (empty when it is a date, or empty where
    // that is allowed): the message the field shows.
    QString problem() const;
    // True when the text is acceptable. Otherwise shows the problem at the
    // field, puts the focus there and returns false.
    bool confirm();
    // confirm() for every date field of a window, in the order of focus;
    // stops at the first one refused.
    static bool confirmAll(const QWidget* window);

    // The calendar that drops down.
    QCalendarWidget* calendarWidget() const { return m_calendar; }
    void showCalendar();

    // Reads a typed date; a null date when the text is no date.
    static QDate parse(const QString& text, Precision precision);

signals:
    void userChanged(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString shownForm() const;
    void onEditingFinished();
    void onCalendarChosen(const QDate& date);
    void stepBy(int steps);
    void showProblem(bool show);

    QCalendarWidget* m_calendar = nullptr;
    Precision m_precision = Precision::Day;
    bool m_emptyAllowed = false;
    QDate m_lastAnnounced;
};
