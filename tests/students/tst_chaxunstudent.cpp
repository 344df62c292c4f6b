#include <QtTest>
class tst_chaxunstudent : public QObject
{
    Q_OBJECT
};
QTEST_MAIN(tst_chaxunstudent)
#include "tst_chaxunstudent.moc"
