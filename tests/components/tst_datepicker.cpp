#include "common/ui/DatePicker.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

class tst_datepicker : public QObject
{
    Q_OBJECT

private slots:
    void programSetsWithoutSignal();
    void userKeysRaiseSignal_data();
    void userKeysRaiseSignal();
    void userTypesDate();
    void calendarChoiceRaisesSignal();
};

void tst_datepicker::programSetsWithoutSignal()
{
    DatePicker picker(QDate(2024, 3, 1));
    QSignalSpy spy(&picker, &DatePicker::userChanged);
    QVERIFY(picker.calendarPopup());
    QCOMPARE(picker.value(), QDate(2024, 3, 1));
    QCOMPARE(picker.text(), QStringLiteral("2024-03-01"));

    picker.setValue(QDate(2025, 12, 31));
    QCOMPARE(picker.value(), QDate(2025, 12, 31));
    QCOMPARE(picker.text(), QStringLiteral("2025-12-31"));
    QCOMPARE(spy.count(), 0);

    // A fresh picker shows today.
    DatePicker today;
    QCOMPARE(today.value(), QDate::currentDate());
}

void tst_datepicker::userKeysRaiseSignal_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("key");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("day up") << int(QDateTimeEdit::DaySection) << int(Qt::Key_Up)
                            << QDate(2024, 3, 16);
    QTest::newRow("day down") << int(QDateTimeEdit::DaySection) << int(Qt::Key_Down)
                              << QDate(2024, 3, 14);
    QTest::newRow("month up") << int(QDateTimeEdit::MonthSection) << int(Qt::Key_Up)
                              << QDate(2024, 4, 15);
    QTest::newRow("year down") << int(QDateTimeEdit::YearSection) << int(Qt::Key_Down)
                               << QDate(2023, 3, 15);
}

void tst_datepicker::userKeysRaiseSignal()
{
    QFETCH(int, section);
    QFETCH(int, key);
    QFETCH(QDate, expected);

    DatePicker picker(QDate(2024, 3, 15));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    picker.setFocus();
    picker.setCurrentSection(QDateTimeEdit::Section(section));
    QSignalSpy spy(&picker, &DatePicker::userChanged);
    QTest::keyClick(&picker, Qt::Key(key));
    QCOMPARE(picker.value(), expected);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toDate(), expected);

    // The program setting it afterwards stays silent.
    picker.setValue(QDate(2020, 1, 1));
    QCOMPARE(spy.count(), 1);
}

void tst_datepicker::userTypesDate()
{
    DatePicker picker(QDate(2024, 3, 1));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    picker.setFocus();
    QSignalSpy spy(&picker, &DatePicker::userChanged);
    picker.setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(&picker, QStringLiteral("15"));
    QCOMPARE(picker.value(), QDate(2024, 3, 15));
    QVERIFY(spy.count() >= 1);
    QCOMPARE(spy.last().at(0).toDate(), QDate(2024, 3, 15));
}

void tst_datepicker::calendarChoiceRaisesSignal()
{
    DatePicker picker(QDate(2024, 3, 1));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QSignalSpy spy(&picker, &DatePicker::userChanged);

    // The calendar drops down from the field; choosing a day in it is the
    // user's change.
    QCalendarWidget* calendar = picker.calendarWidget();
    QVERIFY(calendar);
    QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
    QCOMPARE(calendar->locale().language(), QLocale::Chinese);
    calendar->setSelectedDate(QDate(2024, 3, 20));
    emit calendar->clicked(QDate(2024, 3, 20));
    QCOMPARE(picker.value(), QDate(2024, 3, 20));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toDate(), QDate(2024, 3, 20));
}

QTEST_MAIN(tst_datepicker)
#include "tst_datepicker.moc"
