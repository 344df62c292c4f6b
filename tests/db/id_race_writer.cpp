// Inserts answer rows with fresh ids into a database, as an exam machine
// does when an attempt starts, all within one fixed second so that two
// writers running at once draw from the same 9000 ids.
//   id_race_writer <database file | folder with the server settings> <rows> <tag>
#include "OpenTarget.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/Recordset.h"
#include "common/util/Clock.h"
#include "common/util/NewId.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString reason = openTarget(QString::fromLocal8Bit(argv[1]));
    if (!reason.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        return 3;
    }
    Clock::setFixedTime(QDateTime(QDate(2026, 6, 1), QTime(9, 0, 0)));
    const int rows = QByteArray(argv[2]).toInt();
    const QString tag = QString::fromLocal8Bit(argv[3]);
    try {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("select * from kaoshijilu where id='0'"));
        for (int i = 0; i < rows; ++i) {
            // Small transactions, so that the two writers interleave.
            Db::Transaction transaction;
            rs->AddNew();
            rs->setField(QStringLiteral("id"), NewId());
            rs->setField(QStringLiteral("kaoshiID"), tag);
            rs->setField(QStringLiteral("paixu"), i);
            rs->Update();
            transaction.commit();
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
    return 0;
}
