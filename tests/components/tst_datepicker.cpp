/*
 * Drives DatePicker fields the way a user and a program would, and checks what value, text,
 * message and signal then say. Text goes in through key presses, insert() or setText(); ending the
 * edit with Return or Tab turns it into a date or into a message from problem(). The recurring
 * rule is that userChanged reports the user's edits and stays silent for setValue(). Tests that
 * look at the keyboard focus need a shown and active window first. Each test builds its own
 * pickers, so no state passes from one to the next.
 */
#include "common/ui/DatePicker.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

class tst_datepicker : public QObject
{
    Q_OBJECT

private slots:
    void programSetsWithoutSignal();
    void typedForms_data();
    void typedForms();
    void typingShowsTheFieldsFormAndTells();
    void notADateIsRefusedAtTheField();
    void emptyOnlyWhereAllowed();
    void oneTabLeaves();
    void arrowKeysStep();
    void calendarChoiceRaisesSignal();
    void confirmAllStopsAtTheFirstRefusedField();
};

void tst_datepicker::programSetsWithoutSignal()
{
    DatePicker picker(QDate(2024, 3, 1));
    QSignalSpy spy(&picker, &DatePicker::userChanged);
    QCOMPARE(picker.value(), QDate(2024, 3, 1));
    QCOMPARE(picker.text(), QStringLiteral("2024-03-01"));

    // The spy has been watching since before this call and must stay at zero, so code that loads a
    // value into the field is not mistaken for an edit by the user.
    picker.setValue(QDate(2025, 12, 31));
    QCOMPARE(picker.value(), QDate(2025, 12, 31));
    QCOMPARE(picker.text(), QStringLiteral("2025-12-31"));
    QCOMPARE(spy.count(), 0);

    // A fresh picker shows today.
    DatePicker today;
    QCOMPARE(today.value(), QDate::currentDate());
}

// A null QDate in the last column means that the text must be refused. The two "2012-05" rows
// differ only in precision: a day field refuses the text, a month field reads it as 2012-05-01.
void tst_datepicker::typedForms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("month");
    QTest::addColumn<QDate>("expected");
    const QDate may6(2012, 5, 6);
    QTest::newRow("as shown") << "2012-05-06" << false << may6;
    QTest::newRow("slashes, no zeros") << "2012/5/6" << false << may6;
    QTest::newRow("run together") << "20120506" << false << may6;
    QTest::newRow("dots") << "2012.5.6" << false << may6;
    QTest::newRow("chinese") << QStringLiteral("2012年5月6日") << false << may6;
    QTest::newRow("blanks around") << " 2012-5-6 " << false << may6;
    QTest::newRow("leap day") << "2024-02-29" << false << QDate(2024, 2, 29);
    QTest::newRow("no leap day") << "2023-02-29" << false << QDate();
    QTest::newRow("month 13") << "2012-13-01" << false << QDate();
    QTest::newRow("day 32") << "2012-01-32" << false << QDate();
    // Digits without a separator are not split by guesswork: 56 is refused rather than read as May
    // 6, whereas the full eight digits of 20120506 are accepted.
    QTest::newRow("month and day run on") << "2012-56" << false << QDate();
    QTest::newRow("no day in a day field") << "2012-05" << false << QDate();
    QTest::newRow("words") << QStringLiteral("昨天") << false << QDate();
    QTest::newRow("two-digit year") << "12-5-6" << false << QDate();
    QTest::newRow("month field") << "2012-05" << true << QDate(2012, 5, 1);
    QTest::newRow("month field, slash") << "2012/5" << true << QDate(2012, 5, 1);
    QTest::newRow("month field, together") << "201205" << true << QDate(2012, 5, 1);
    // A month field takes a whole date but drops the day, so May 6 becomes May 1 like the other
    // accepted month rows.
    QTest::newRow("month field, whole date") << "2012-05-06" << true << QDate(2012, 5, 1);
    QTest::newRow("month field, month 13") << "2012-13" << true << QDate();
}

// Puts each row through the static parse() and then through a live field, so that the two cannot
// drift apart unnoticed.
void tst_datepicker::typedForms()
{
    QFETCH(QString, typed);
    QFETCH(bool, month);
    QFETCH(QDate, expected);
    const auto precision = month ? DatePicker::Precision::Month : DatePicker::Precision::Day;
    QCOMPARE(DatePicker::parse(typed, precision), expected);

    // Typed into the field key by key, the same.
    DatePicker picker(QDate(2000, 1, 1));
    picker.setPrecision(precision);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    picker.setFocus();
    picker.selectAll();
    QTest::keyClick(&picker, Qt::Key_Delete);
    // keyClicks() can send only Latin-1 characters, so Chinese text has to go in through insert().
    // The condition knows just the two Chinese rows above by one character each; a new row without
    // either character needs it extended.
    if (typed.contains(QChar(u'年')) || typed.contains(QChar(u'昨'))) {
        picker.insert(typed); // what an input method commits
    } else {
        QTest::keyClicks(&picker, typed);
    }
    QTest::keyClick(&picker, Qt::Key_Return);
    // After a refusal value() must be a null date, not the starting 2000-01-01, and problem() must
    // hold a message. After a good date problem() must be empty.
    QCOMPARE(picker.value(), expected);
    QCOMPARE(picker.problem().isEmpty(), expected.isValid());
}

void tst_datepicker::typingShowsTheFieldsFormAndTells()
{
    DatePicker picker(QDate(2000, 1, 1));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    picker.setFocus();
    QSignalSpy spy(&picker, &DatePicker::userChanged);
    picker.selectAll();
    QTest::keyClicks(&picker, QStringLiteral("2012/5/6"));
    // The eight typed characters raise no signal of their own. Return ends the edit, rewrites
    // 2012/5/6 as 2012-05-06 and raises userChanged once with the date.
    QTest::keyClick(&picker, Qt::Key_Return);
    QCOMPARE(picker.text(), QStringLiteral("2012-05-06"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toDate(), QDate(2012, 5, 6));

    // Ending the typing again without a change tells nothing new.
    QTest::keyClick(&picker, Qt::Key_Return);
    QCOMPARE(spy.count(), 1);
}

void tst_datepicker::notADateIsRefusedAtTheField()
{
    QWidget window;
    auto* picker = new DatePicker(QDate(2000, 1, 1), &window);
    auto* next = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(picker);
    layout->addWidget(next);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // QApplication::focusWidget() returns null while no window of the application is active, so
    // the focus checks below depend on this.
    QApplication::setActiveWindow(&window);

    picker->setFocus();
    picker->selectAll();
    QTest::keyClicks(picker, QStringLiteral("2012-13-40"));
    // Tab must get through although the month is 13: a bad date does not hold the user in the
    // field.
    QTest::keyClick(picker, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
    // The typed text stays for correcting; the field says what it expects.
    QCOMPARE(picker->text(), QStringLiteral("2012-13-40"));
    QVERIFY(!picker->value().isValid());
    // The message carries a sample date in the form the field wants, and the tooltip repeats the
    // message word for word.
    QVERIFY2(picker->problem().contains(QStringLiteral("2012-05-06")),
             qPrintable(picker->problem()));
    QCOMPARE(picker->toolTip(), picker->problem());

    // Storing asks the field first: it is refused and takes the focus back.
    QVERIFY(!picker->confirm());
    QCOMPARE(QApplication::focusWidget(), picker);
    // The refused text is selected as a whole, so the next key typed replaces it.
    QCOMPARE(picker->selectedText(), QStringLiteral("2012-13-40"));

    // A correction clears the message.
    picker->selectAll();
    QTest::keyClicks(picker, QStringLiteral("2012-12-04"));
    QTest::keyClick(picker, Qt::Key_Tab);
    QVERIFY(picker->confirm());
    QVERIFY(picker->toolTip().isEmpty());
    QCOMPARE(picker->value(), QDate(2012, 12, 4));
}

void tst_datepicker::emptyOnlyWhereAllowed()
{
    // An empty field is refused unless setEmptyAllowed(true) was called, and confirm() notices it
    // even in a field that was never shown.
    DatePicker required(QDate(2000, 1, 1));
    required.setValue(QDate());
    QVERIFY(!required.confirm());
    QVERIFY(!required.problem().isEmpty());

    // The braces matter: with round brackets this line would declare a function named optional
    // instead of a picker.
    DatePicker optional{QDate()};
    optional.setEmptyAllowed(true);
    QVERIFY(optional.text().isEmpty());
    QVERIFY(!optional.value().isValid());
    QVERIFY(optional.confirm());
}

void tst_datepicker::oneTabLeaves()
{
    QWidget window;
    // Qt's default tab order follows the order in which the widgets are created, so these three
    // must be made in this sequence.
    auto* before = new QLineEdit(&window);
    auto* picker = new DatePicker(QDate(2024, 3, 1), &window);
    auto* after = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(picker);
    layout->addWidget(after);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), picker);
    // A second tab stop inside the picker, for instance on its calendar button, would keep the
    // focus from reaching the next field here.
    QTest::keyClick(picker, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
    QTest::keyClick(after, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), picker);
    QTest::keyClick(picker, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), before);
}

void tst_datepicker::arrowKeysStep()
{
    DatePicker picker(QDate(2024, 2, 28));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    picker.setFocus();
    QSignalSpy spy(&picker, &DatePicker::userChanged);
    // 2024 is a leap year: two steps up go from February 28 over the 29th to March 1, and one step
    // down returns to the 29th. Each step counts as an edit, hence three signals.
    QTest::keyClick(&picker, Qt::Key_Up);
    QTest::keyClick(&picker, Qt::Key_Up);
    QCOMPARE(picker.value(), QDate(2024, 3, 1));
    QTest::keyClick(&picker, Qt::Key_Down);
    QCOMPARE(picker.value(), QDate(2024, 2, 29));
    QCOMPARE(spy.count(), 3);

    // In a month field the same key moves by a whole month instead of a day.
    picker.setPrecision(DatePicker::Precision::Month);
    QCOMPARE(picker.text(), QStringLiteral("2024-02"));
    QTest::keyClick(&picker, Qt::Key_Up);
    QCOMPARE(picker.text(), QStringLiteral("2024-03"));
}

void tst_datepicker::calendarChoiceRaisesSignal()
{
    DatePicker picker(QDate(2024, 3, 1));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QSignalSpy spy(&picker, &DatePicker::userChanged);

    // The calendar drops down from the field's button and from Alt+Down.
    QCalendarWidget* calendar = picker.calendarWidget();
    QVERIFY(calendar);
    QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
    QCOMPARE(calendar->locale().language(), QLocale::Chinese);
    auto* button = picker.findChild<QAction*>(QStringLiteral("calendarButton"));
    QVERIFY(button);
    button->trigger();
    QVERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 1));
    // Hidden again so that the next check proves that Alt+Down opens it. Opening is not an edit,
    // so the spy still reads zero; plain Down would have stepped the date and raised userChanged.
    calendar->hide();
    picker.setFocus();
    QTest::keyClick(&picker, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(calendar->isVisible());
    QCOMPARE(spy.count(), 0);

    // setSelectedDate() moves the selection without emitting clicked, so the mouse click is played
    // by hand. The choice must close the calendar and raise userChanged once, not once for the
    // selection and again for the click.
    calendar->setSelectedDate(QDate(2024, 3, 20));
    emit calendar->clicked(QDate(2024, 3, 20));
    QVERIFY(!calendar->isVisible());
    QCOMPARE(picker.value(), QDate(2024, 3, 20));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toDate(), QDate(2024, 3, 20));
}

void tst_datepicker::confirmAllStopsAtTheFirstRefusedField()
{
    QWidget window;
    auto* first = new DatePicker(QDate(2024, 1, 1), &window);
    auto* second = new DatePicker(QDate(2024, 1, 1), &window);
    auto* third = new DatePicker(QDate(2024, 1, 1), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(third);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);

    QVERIFY(DatePicker::confirmAll(&window));
    // Both later fields are now wrong: there is no February 30, and x is no date. The third
    // field's empty tooltip therefore proves that the check stopped at the second and did not
    // reach it.
    second->setText(QStringLiteral("2024-02-30"));
    third->setText(QStringLiteral("x"));
    QVERIFY(!DatePicker::confirmAll(&window));
    QCOMPARE(QApplication::focusWidget(), second);
    QVERIFY(!second->toolTip().isEmpty());
    QVERIFY(third->toolTip().isEmpty());
}

// The test class is declared in this .cpp file, so its moc file has to be included below, under a
// name that follows the name of the source file.
QTEST_MAIN(tst_datepicker)
#include "tst_datepicker.moc"
