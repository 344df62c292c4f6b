/*
 * Fills the database with made-up students, each with one exam result, and supplies the query that
 * joins the two tables on the student id. Names, classes, scores and the rest are worked out from
 * the row index, so the same count gives the same rows except for the exam date, which is today.
 * The shared connection must be open before fill is called.
 */
#include "SampleData.h"

#include "common/db/Database.h"
#include "common/db/Settings.h"

#include <QDateTime>
#include <QStringList>

namespace SampleData {

void fill(int students)
{
    static const QStringList surnames{
        QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"),
        QStringLiteral("刘"), QStringLiteral("陈"), QStringLiteral("杨"),
        QStringLiteral("黄"), QStringLiteral("赵"), QStringLiteral("周")};
    static const QStringList given{QStringLiteral("小明"), QStringLiteral("晓红"),
                                   QStringLiteral("建国"), QStringLiteral("丽华"),
                                   QStringLiteral("志强"), QStringLiteral("海燕"),
                                   QStringLiteral("欣怡")};
    static const QStringList classes{QStringLiteral("一班"), QStringLiteral("二班"),
                                     QStringLiteral("三班")};
    const QDateTime examTime(QDate::currentDate(), QTime(9, 0));

    Settings::setValue(Settings::Key::SchoolName, QStringLiteral("Zelbrin实验学校"));
    Db::Transaction t;
    for (int i = 0; i < students; ++i) {
        // Index 0 gives 20240001. The padding makes text order agree with number order up to 9999
        // students.
        const QString id = QStringLiteral("2024%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        // The 9 surnames and 7 given names share no factor, so the first 63 students have
        // different full names. Birthdays stop at day 28 to be valid in every month; index 1 gives
        // 2011-02-08.
        Db::exec(QStringLiteral("INSERT INTO student (id, name, xingbie, nianji, banji, shengri) "
                                "VALUES (?, ?, ?, ?, ?, ?)"),
                 {id, QString(surnames.at(i % surnames.size()) + given.at(i % given.size())),
                  i % 2 ? QStringLiteral("女") : QStringLiteral("男"), QStringLiteral("初一"),
                  classes.at(i % classes.size()),
                  QDate(2011, 1 + i % 12, 1 + (i * 7) % 28)
                      .startOfDay()
                      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
        // Scores run from 52 to 98.5; index 1 gives 52 + 37 + 0.5 = 89.5.
        const double score = 52 + (i * 37) % 47 + (i % 2) * 0.5;
        // Every fifth row, starting with the first, gets a null shitimuluid, and every third gets
        // 否 for shifoupingjuan, so both cases occur in the sample.
        Db::exec(
            QStringLiteral(
                "INSERT INTO kaoshichengji (id, studentid, shitimuluid, shitimiaoshu, kaoshikemu, "
                "kaoshijibie, kaoshileixing, kaoshichengji, kaoshirennianji, kaoshirenbanji, "
                "kaoshishijian, shifoupingjuan) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("R%1").arg(i + 1), id,
             i % 5 ? QStringLiteral("202403010900000001") : QString(), QStringLiteral("期中考试"),
             QStringLiteral("数学"), QStringLiteral("初一"), QStringLiteral("笔试"), score,
             QStringLiteral("初一"), classes.at(i % classes.size()),
             examTime.addSecs(i * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             i % 3 ? QStringLiteral("是") : QStringLiteral("否")});
    }
    t.commit();
}

// The text ends in the join condition and sets no order, which lets a caller append its own.
// Results without a matching student drop out.
QString resultsQuery()
{
    return QStringLiteral(
        "select student.name,kaoshichengji.id,kaoshichengji.shitimuluid,kaoshichengji.studentid,"
        "kaoshichengji.shitimiaoshu,kaoshichengji.kaoshikemu,kaoshichengji.kaoshijibie,"
        "kaoshichengji.kaoshileixing,kaoshichengji.kaoshichengji,kaoshichengji.kaoshirennianji,"
        "kaoshichengji.kaoshirenbanji,kaoshichengji.kaoshishijian from kaoshichengji,student  "
        "where kaoshichengji.studentid = student.id");
}

} // namespace SampleData
