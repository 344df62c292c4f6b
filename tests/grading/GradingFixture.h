/*
 * Builds the rows a grading test starts from: a test fills a Result or Answer, changing just the
 * fields it cares about, and the helpers insert it with bound values. The tables must exist before
 * the helpers run. An Answer belongs to a Result through the attempt id given to addAnswer().
 * closeWindows() is the counterpart for the end of a test and undoes the global state of messages,
 * clock and windows.
 */
#pragma once

// Results, attempts and their answer rows for the grading tests, written
// straight into the database as the exam client and the manual entry leave
// them.
#include "examdesk/ExamFixture.h"

#include "common/db/Database.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/shell/AdminWindows.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace GradingFixture {

struct Result
{
    QString id;
    QString studentid = QStringLiteral("s1");
    QString shitimuluid = QStringLiteral("P1"); // empty: entered by hand
    // A QVariant rather than a QString, so that a test can store NULL by assigning an empty
    // QVariant.
    QVariant shitimiaoshu = QStringLiteral("期中考试");
    QString kaoshikemu = QStringLiteral("数学");
    QString nianji = QStringLiteral("初二");
    QString banji = QStringLiteral("3班");
    double score = 0;
    QDateTime time = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
    QString graded = QStringLiteral("否");
};

// The id has no default and must be set for each result; the rank is stored as 0.
inline void addResult(const Result& r)
{
    Db::exec(
        QStringLiteral(
            "insert into kaoshichengji (id, studentid, shitimuluid, shitimiaoshu, kaoshikemu, "
            "kaoshijibie, kaoshileixing, kaoshifaqidanwei, kaoshizhixingdanwei, "
            "kaoshichengjipaiming, kaoshichengji, kaoshirennianji, kaoshirenbanji, "
            "kaoshishijian, kaoshishuoming, shifoupingjuan) "
            "values (?, ?, ?, ?, ?, '学校级', '期中考试', '教务处', '初二年级', 0, ?, ?, ?, ?, "
            "'', ?)"),
        {r.id, r.studentid, r.shitimuluid, r.shitimiaoshu, r.kaoshikemu, r.score, r.nianji, r.banji,
         r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.graded});
}

inline void addStudent(const QString& id, const QString& name, const QString& nianji,
                       const QString& banji, const QString& status = QStringLiteral("在校"))
{
    Db::exec(QStringLiteral("insert into student (id, Name, nianji, banji, dangqianzhuangtai) "
                            "values (?, ?, ?, ?, ?)"),
             {id, name, nianji, banji, status});
}

// One answer row of an attempt, as the hand-in left it.
struct Answer
{
    QString question; // shitiid
    double paixu = 10;
    QVariant score = 0.0; // zongdefen after the hand-in
    QList<int> ticks{0, 0, 0, 0, 0, 0};
    QString written;
    QString instructions = QStringLiteral("选出正确答案");
};

inline void addAnswer(const QString& attempt, const Answer& a)
{
    // The counter runs on through the whole program and is not reset between tests, so two answers
    // never share an id. The first is a000001, the second a000002.
    static int n = 0;
    QVariantList values{QStringLiteral("a%1").arg(++n, 6, 10, QLatin1Char('0')),
                        attempt,
                        a.question,
                        a.paixu,
                        a.score,
                        a.written,
                        a.instructions,
                        2.0,
                        1.0};
    // The statement has six places for ticks, so the list must keep exactly six entries, 1 for
    // ticked and 0 for not. Student and paper are fixed to s1 and P1, whatever the attempt's own
    // result row says.
    for (int t : a.ticks)
        values << t;
    Db::exec(QStringLiteral("insert into kaoshijilu (id, kaoshiID, studentid, shitimuluid, "
                            "shitiid, paixu, zongdefen, wendatidaan, timushuoming, "
                            "meigexuanzedefen, meigecuowujianfen, xuanze1, xuanze2, xuanze3, "
                            "xuanze4, xuanze5, xuanze6) "
                            "values (?, ?, 's1', 'P1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             values);
}

// After each test: the real clock and message boxes again, the grading
// windows gone (with the previews they own).
inline void closeWindows()
{
    Messages::stopRecording();
    Messages::clearRecorded();
    Clock::useRealClock();
    // The names must match those the windows were opened under. A window that was not opened in
    // this test costs nothing, as deleting a null pointer does nothing.
    for (const QString& name : {QStringLiteral("pingjuan"), QStringLiteral("chaxunkaoshiform"),
                                QStringLiteral("inputkaoshi")})
        delete AdminWindows::find(name);
}

inline QVariant value(const QString& sql, const QVariantList& values = {})
{
    return Db::scalar(sql, values);
}

} // namespace GradingFixture
