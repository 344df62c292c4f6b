#include <QtTest>
class tst_inputstudent : public QObject
{
    Q_OBJECT
};
QTEST_MAIN(tst_inputstudent)
#include "tst_inputstudent.moc"
