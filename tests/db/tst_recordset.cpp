#include <QtTest>
class tst_recordset : public QObject { Q_OBJECT private slots: void nothing() {} };
QTEST_MAIN(tst_recordset)
#include "tst_recordset.moc"
