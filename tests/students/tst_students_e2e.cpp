#include <QtTest>
class tst_students_e2e : public QObject
{
    Q_OBJECT
};
QTEST_MAIN(tst_students_e2e)
#include "tst_students_e2e.moc"
