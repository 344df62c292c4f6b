#include <QtTest>
class tst_utilities : public QObject { Q_OBJECT private slots: void nothing() {} };
QTEST_MAIN(tst_utilities)
#include "tst_utilities.moc"
