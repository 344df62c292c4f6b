/*
 * Keeps a date as the text of a line edit: each reading parses that text again, and changes from
 * the program, the calendar and the arrow keys go through setValue(), which writes the field's own
 * form. m_lastAnnounced holds the date last set or reported; when typing ends, userChanged goes
 * out only if the parsed date differs from it. Calendar choices and steps write first and then
 * report what the text now reads as. Refusals come from problem() and are shown through
 * FieldMessage.
 */
#include "common/ui/DatePicker.h"

#include "common/ui/FieldMessage.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>

namespace {

// A small calendar sheet for the field's button.
QIcon calendarIcon(const QColor& ink)
{
    QPixmap sheet(16, 16);
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    p.setPen(ink);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(1, 2, 14, 3, ink);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.fillRect(3 + col * 3, 7 + row * 2, 2, 1, ink);
    return QIcon(sheet);
}

QString example(DatePicker::Precision precision)
{
    return precision == DatePicker::Precision::Month ? QStringLiteral("2012-05")
                                                     : QStringLiteral("2012-05-06");
}

} // namespace

DatePicker::DatePicker(QWidget* parent) : DatePicker(QDate::currentDate(), parent) {}

DatePicker::DatePicker(const QDate& date, QWidget* parent) : QLineEdit(parent)
{
    QAction* drop =
        addAction(calendarIcon(palette().color(QPalette::Text)), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("calendarButton"));
    drop->setToolTip(QStringLiteral("打开日历（Alt+下箭头）"));
    connect(drop, &QAction::triggered, this, &DatePicker::showCalendar);

    // The calendar names months and weekdays in Chinese and starts the week
    // on Monday, as the school's calendars do.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    setLocale(chinese);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setWindowFlags(Qt::Popup);
    m_calendar->setLocale(chinese);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setGridVisible(true);
    m_calendar->installEventFilter(this);
    m_calendar->hide();
    connect(m_calendar, &QCalendarWidget::clicked, this, &DatePicker::onCalendarChosen);
    connect(m_calendar, &QCalendarWidget::activated, this, &DatePicker::onCalendarChosen);

    // Wide enough for the longest form and the button; it keeps its width.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 48);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QLineEdit::editingFinished, this, &DatePicker::onEditingFinished);
    setValue(date);
}

// Tries two patterns, one with separators and one of six or eight bare digits, then lets QDate
// judge the numbers. 2012年5月6日 gives 2012, 5 and 6; 201205 gives no day, so it passes only at
// month precision and is read as the 1st; 2012-02-30 has the right shape but is no date and is
// refused at either precision.
QDate DatePicker::parse(const QString& typed, Precision precision)
{
    const QString text = typed.trimmed();
    // Year, month and (optional) day, apart or run together.
    static const QRegularExpression apart(QStringLiteral(
        "^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*(?:(?:月|[-/.])\\s*(\\d{1,2})\\s*日?|月)?$"));
    static const QRegularExpression together(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})?$"));
    QRegularExpressionMatch m = apart.match(text);
    if (!m.hasMatch())
        m = together.match(text);
    if (!m.hasMatch())
        return QDate();
    const bool hasDay = !m.captured(3).isEmpty();
    if (!hasDay && precision == Precision::Day)
        return QDate();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(),
                     hasDay ? m.captured(3).toInt() : 1);
    // Four digits also match 0012, which is refused here as a year below 1000.
    if (!date.isValid() || date.year() < 1000)
        return QDate();
    return precision == Precision::Month ? QDate(date.year(), date.month(), 1) : date;
}

void DatePicker::setPrecision(Precision precision)
{
    // Read before the precision changes: the text 2012-05 is no date for a day field and would be
    // lost. This way it turns into 2012-05-01. Text that is no date is emptied.
    const QDate date = value();
    m_precision = precision;
    setValue(date);
}

void DatePicker::setEmptyAllowed(bool allowed)
{
    m_emptyAllowed = allowed;
    setPlaceholderText(allowed ? QString() : example(m_precision));
}

QDate DatePicker::value() const
{
    return parse(text(), m_precision);
}

QString DatePicker::shownForm() const
{
    return m_precision == Precision::Month ? QStringLiteral("yyyy-MM")
                                           : QStringLiteral("yyyy-MM-dd");
}

void DatePicker::setValue(const QDate& date)
{
    const QDate shown = date.isValid() && m_precision == Precision::Month
                            ? QDate(date.year(), date.month(), 1)
                            : date;
    setText(shown.isValid() ? shown.toString(shownForm()) : QString());
    // Counted as already reported, so leaving the field later without a change raises no
    // userChanged.
    m_lastAnnounced = shown;
    // setText() raises no textEdited, so a message still showing has to be cleared here.
    showProblem(false);
}

QString DatePicker::problem() const
{
    const QString typed = text().trimmed();
    if (typed.isEmpty())
        return m_emptyAllowed ? QString()
                              : QStringLiteral("请输入日期，例如 %1。").arg(example(m_precision));
    if (value().isValid())
        return QString();
    return QStringLiteral("“%1”不是一个日期，请按 %2 的样子输入。")
        .arg(typed, example(m_precision));
}

bool DatePicker::confirm()
{
    const QString message = problem();
    if (message.isEmpty())
        return true;
    FieldMessage::show(this, message);
    return false;
}

bool DatePicker::confirmAll(const QWidget* window)
{
    // In the order Tab visits them, so the first refused field is the one
    // the user meets first.
    QList<DatePicker*> fields = window->findChildren<DatePicker*>();
    if (fields.isEmpty())
        return true;
    QWidget* w = const_cast<QWidget*>(window);
    for (int guard = 0; guard < 1000 && !fields.isEmpty(); ++guard) {
        w = w->nextInFocusChain();
        // The focus chain is a ring, so coming back to the window ends the walk; guard bounds it
        // in case the window is not met.
        if (w == window)
            break;
        if (auto* field = qobject_cast<DatePicker*>(w)) {
            fields.removeAll(field);
            if (field->isVisibleTo(window) && field->isEnabled() && !field->confirm())
                return false;
        }
    }
    // Date fields the walk did not reach are still asked.
    for (DatePicker* field : std::as_const(fields))
        if (field->isEnabled() && !field->confirm())
            return false;
    return true;
}

// Passes false to FieldMessage so that a field being left does not pull the focus back; confirm()
// does take it.
void DatePicker::showProblem(bool show)
{
    const QString message = show ? problem() : QString();
    if (message.isEmpty())
        FieldMessage::clear(this);
    else
        FieldMessage::show(this, message, false);
}

// Runs on Enter and again when the focus leaves; the comparison with m_lastAnnounced keeps the
// second run silent. Text that is no date leaves m_lastAnnounced alone: after 2012-05-06, typing
// abc and then 2012-05-06 again reports nothing. Emptying the field reports a null date once.
void DatePicker::onEditingFinished()
{
    const QDate date = value();
    if (!date.isValid()) {
        showProblem(!problem().isEmpty());
        if (text().trimmed().isEmpty() && m_lastAnnounced.isValid()) {
            m_lastAnnounced = QDate();
            emit userChanged(QDate());
        }
        return;
    }
    // The typed form is shown again as the field shows dates.
    const QString shown = date.toString(shownForm());
    if (text() != shown)
        setText(shown);
    showProblem(false);
    if (date != m_lastAnnounced) {
        // Set before the signal, so a slot that ends the editing again finds nothing new to
        // report.
        m_lastAnnounced = date;
        emit userChanged(date);
    }
}

void DatePicker::showCalendar()
{
    const QDate date = value();
    m_calendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());
    // Sized while still hidden, because the placing below needs the final height and width.
    m_calendar->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        if (at.y() + m_calendar->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_calendar->height());
        at.setX(qBound(area.left(), at.x(), area.right() - m_calendar->width()));
    }
    m_calendar->move(at);
    m_calendar->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DatePicker::onCalendarChosen(const QDate& date)
{
    m_calendar->hide();
    setValue(date);
    setFocus(Qt::PopupFocusReason);
    // Read back from the text, not taken from the argument: at month precision a click on
    // 2012-05-17 reports 2012-05-01.
    m_lastAnnounced = value();
    emit userChanged(m_lastAnnounced);
}

// Moves on from the date in the text and does nothing when there is none. A step of 1 from
// 2012-05-31 gives 2012-06-01, and from the month 2012-12 gives 2013-01.
void DatePicker::stepBy(int steps)
{
    const QDate date = value();
    if (!date.isValid())
        return;
    setValue(m_precision == Precision::Month ? date.addMonths(steps) : date.addDays(steps));
    selectAll();
    m_lastAnnounced = value();
    emit userChanged(m_lastAnnounced);
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (event->key() == Qt::Key_F4 || (alt && event->key() == Qt::Key_Down)) {
        showCalendar();
        return;
    }
    // Arrows on the keypad carry KeypadModifier and count as plain ones; with Shift or Ctrl they
    // go on to QLineEdit.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Up) {
            stepBy(1);
            return;
        }
        if (event->key() == Qt::Key_Down) {
            stepBy(-1);
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_calendar && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_calendar->hide();
        setFocus(Qt::PopupFocusReason);
        return true;
    }
    return QLineEdit::eventFilter(watched, event);
}
