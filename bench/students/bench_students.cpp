// Student records on a school-sized database, each beside plain SQLite in
// the same run:
//  1. the query finding one grade of 50,000 students who each have a 200 KB
//     photo: time, and peak memory of a process that does only that (the
//     photos must not be read);
//  2. a bulk change of the 5,000 found students, against one plain UPDATE
//     statement in a transaction;
//  3. importing a roster of 10,000 rows from CSV, against plain inserts.
// STUDENT_BENCH_STUDENTS and STUDENT_BENCH_PHOTO_KB make the database
// smaller for a quick run.
#include "bench/BenchFigures.h"
#include "common/db/Database.h"
#include "common/db/Recordset.h"
#include "examadmin/students/StudentImport.h"
#include "examadmin/students/StudentQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchFigures::median;
using BenchFigures::peakKilobytes;

// grade() deals students out modulo this number, so 50,000 students make ten grades of exactly
// 5,000. benchQuery expects students / kGrades rows in each grade. With 1,005 students, grades 0
// to 4 would hold 101 rows against an expected 100, so pick totals divisible by ten.
constexpr int kGrades = 10;
// Round r asks for grade r, so the five rounds read five different grades. Keep this at or below
// kGrades, or grades come round again.
constexpr int kRounds = 5;
// Each bulk change rewrites whole rows, photos included (1 GB for 5,000
// students with 200 KB photos), on both sides: fewer rounds.
constexpr int kBulkRounds = 2;

// Gives the fallback when the variable is unset, not a number, zero or negative, so a size of 0
// cannot be requested this way.
int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// Counts in nanoseconds to keep fractions of a millisecond: 1,500,000 ns gives 1.5.
double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// fill() and the queries both take the text from here, so they match exactly; student 13 is in
// 年级3.
QString grade(int i)
{
    return QStringLiteral("年级%1").arg(i % kGrades);
}

// Opens a connection of its own to the file that the shared connection also holds. The timeout
// lets a statement wait up to 60 seconds for the other connection's lock before it fails as busy.
// The caller closes it.
sqlite3* openPlain(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_busy_timeout(db, 60000);
    return db;
}

// A failed statement is reported and the run goes on. SQLite allocates the message, so it has to
// be released with sqlite3_free.
void plainExec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3: %s\n", error);
        sqlite3_free(error);
    }
}

// The student table must exist already, which is why main opens the shared database first. All
// rows go in through one prepared statement inside one transaction, which saves a parse and a
// commit for each row.
void fill(const QString& path, int students, int photoKb)
{
    sqlite3* db = openPlain(path);
    // One buffer serves every student: 200 KB is 204,800 bytes. It outlives the statement, so it
    // can be bound without a copy.
    const QByteArray photo(photoKb * 1024, '\x5a');
    plainExec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO student (id, name, nianji, banji, dangqianzhuangtai, "
                       "ruxueshijian, lianxidianhua, picturename, picture) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, 'jpg', ?)",
                       -1, &insert, nullptr);
    for (int i = 0; i < students; ++i) {
        // Padding to eight digits makes text order equal numeric order, which ORDER BY id relies
        // on: student 42 gets 202600000042.
        const QByteArray id = QStringLiteral("2026%1").arg(i, 8, 10, QLatin1Char('0')).toUtf8();
        const QByteArray name = QStringLiteral("学生%1").arg(i).toUtf8();
        const QByteArray g = grade(i).toUtf8();
        // 40 is a multiple of the ten grades, so a class never mixes grades: students 13 and 53
        // are both in 年级3, 13班, and that grade has only classes 3, 13, 23 and 33.
        const QByteArray c = QStringLiteral("%1班").arg(i % 40).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, because these byte arrays end with each
        // pass. The literals and the photo live longer than the statement and are bound
        // SQLITE_STATIC, which spares a copy of the photo for each row.
        sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, g.constData(), int(g.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, "在读", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, "2025-09-01 00:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 7, "13800000000", -1, SQLITE_STATIC);
        sqlite3_bind_blob(insert, 8, photo.constData(), int(photo.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        // A statement that has been stepped must be reset before it is bound again. The old
        // bindings survive a reset, but the next pass replaces all eight.
        sqlite3_reset(insert);
    }
    // Finalized before the close below, since sqlite3_close refuses a connection that still has
    // statements.
    sqlite3_finalize(insert);
    plainExec(db, "COMMIT");
    sqlite3_close(db);
}

SqlFilter gradeQuery(const QString& g)
{
    StudentCriteria c;
    c.nianji = true;
    c.nianjiText = g;
    return StudentQuery::build(c);
}

// Child mode: open the database, run the query of one grade, report.
int queryOnly(const QString& path)
{
    // An empty string from openShared means success. On failure nothing is printed, and the parent
    // process then leaves out its memory line.
    if (!Db::openShared(path).isEmpty())
        return 1;
    // Taken after the database is open, so the rise from this figure to the last one belongs to
    // the query and not to start-up.
    const long before = peakKilobytes();
    RecordsetPtr rs = gradeQuery(grade(3)).open();
    // Row count, peak before and peak after, parted by single spaces: benchQuery splits the line
    // on them and expects exactly three parts.
    std::printf("%d %ld %ld\n", rs->RecordCount(), before, peakKilobytes());
    return 0;
}

// In each round both sides look for the same grade, one after the other. The plain time covers
// preparing, binding, stepping and finalizing, as a caller without the recordset layer would pay
// for them.
void benchQuery(const QString& path, int students)
{
    std::vector<double> ours, plain;
    sqlite3* db = openPlain(path);
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer t;
        t.start();
        RecordsetPtr rs = gradeQuery(grade(r)).open();
        ours.push_back(ms(t));
        t.restart();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT id, name, xingbie, nianji, banji, minzu, shengri, "
                           "ruxueshijian, dangqianzhuangtai, jiankangzhuangkuang, lianxidianhua, "
                           "jiguan, jiatingzhuzhi, youbian, zhengzhimianmao, fuqinxingming, "
                           "fuqindanwei, fuqinlianxidianhua, muqinxingming, muqindanwei, "
                           "muqinlianxidianhua, ruxuezhuanye, biyezhuanye, biyeshijian, "
                           "biyezhenghao, biyelunwentimu, biyelunwenchengji, beizhu, picturename "
                           "FROM student WHERE nianji = ? ORDER BY id",
                           -1, &s, nullptr);
        const QByteArray g = grade(r).toUtf8();
        sqlite3_bind_text(s, 1, g.constData(), int(g.size()), SQLITE_TRANSIENT);
        int rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // The 29 is the number of columns in the SELECT above and must change with it. Reading
            // each value as text makes the plain side fetch the contents and not merely step over
            // the rows.
            for (int c = 0; c < 29; ++c)
                (void)sqlite3_column_text(s, c);
            ++rows;
        }
        sqlite3_finalize(s);
        plain.push_back(ms(t));
        // Guards the comparison: the times mean something only if both sides found the same full
        // grade, 5,000 of 50,000 students.
        if (rs->RecordCount() != students / kGrades || rows != students / kGrades)
            std::printf("  (unexpected row count %d / %d)\n", rs->RecordCount(), rows);
    }
    sqlite3_close(db);

    // Peak memory covers the whole life of a process, and this one has already filled the
    // database. A fresh copy of the program therefore runs the query alone.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--query-only"), path});
    // No time limit: the output is complete only after the child has ended.
    child.waitForFinished(-1);
    const QStringList figures =
        QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char(' '));
    std::printf("query of one grade (%d of %d students): %.1f ms median; plain sqlite3 select of "
                "the same rows without photos %.1f ms\n",
                students / kGrades, students, median(ours), median(plain));
    // Part 0 is the row count, part 1 the peak before the query and part 2 the peak after it, in
    // kilobytes. A child that failed printed nothing, which splits into a single part.
    if (figures.size() == 3)
        std::printf("  peak memory of a process that opens the database and runs it: %.1f MB "
                    "(%.1f MB before the query)\n",
                    figures.at(2).toDouble() / 1024, figures.at(1).toDouble() / 1024);
}

// Each round moves grade r to the target text and back twice, once for each side. Only the two
// forward changes are timed, and the table ends with the grades it began with.
void benchBulkChange(const QString& path, int students)
{
    std::vector<double> ours, plain;
    sqlite3* db = openPlain(path);
    // No grade made by grade() has this text, so the updates that change it back catch only the
    // rows just moved.
    const QString target = QStringLiteral("升级后");
    for (int r = 0; r < kBulkRounds; ++r) {
        const QString g = grade(r);
        // Both sides start from rows just rewritten, so neither finds the
        // other's pages warmer in the file cache.
        Db::exec(QStringLiteral("update student set nianji = ? where nianji = ?"), {g, g});
        // Opened before the clock starts, so finding the rows is not counted as part of the
        // change.
        RecordsetPtr rs = gradeQuery(g).open();
        QElapsedTimer t;
        t.start();
        StudentBulkChange::apply(*rs, QStringLiteral("nianji"), target);
        ours.push_back(ms(t));
        // Back, and the same change as one plain statement.
        Db::exec(QStringLiteral("update student set nianji = ? where nianji = ?"), {g, target});
        t.restart();
        // BEGIN and COMMIT lie inside the timed part, so the cost of making the change durable
        // counts for the plain side.
        plainExec(db, "BEGIN");
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "UPDATE student SET nianji = ? WHERE nianji = ?", -1, &s, nullptr);
        const QByteArray to = target.toUtf8(), from = g.toUtf8();
        sqlite3_bind_text(s, 1, to.constData(), int(to.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, from.constData(), int(from.size()), SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_finalize(s);
        plainExec(db, "COMMIT");
        plain.push_back(ms(t));
        // Undone outside the timing, so the next round and the import start with the original
        // grades.
        Db::exec(QStringLiteral("update student set nianji = ? where nianji = ?"), {g, target});
    }
    sqlite3_close(db);
    // The ratio is ours over plain: 2.00 means the bulk change took twice as long as the single
    // statement.
    std::printf("bulk change of %d found students: %.1f ms median; one plain UPDATE in a "
                "transaction %.1f ms (ratio %.2f)\n",
                students / kGrades, median(ours), median(plain), median(ours) / median(plain));
}

// Times three things in each round: checking the CSV bytes, writing the accepted rows, and
// inserting those same rows by hand. The imported rows are deleted after each write, so both sides
// insert the same ids into a table without them.
void benchImport(const QString& path)
{
    constexpr int kImported = 10000;
    QString csv = QStringLiteral("学号,姓名,性别,年级,班级,生日,籍贯,家庭住址\n");
    for (int i = 0; i < kImported; ++i)
        csv += QStringLiteral("I%1,导入%1,男,初一,%2班,2012-05-06,湖南长沙,长沙市%1号\n")
                   .arg(i, 6, 10, QLatin1Char('0'))
                   .arg(i % 30);
    const QByteArray bytes = csv.toUtf8();
    std::vector<double> check, write, plain;
    sqlite3* db = openPlain(path);
    for (int r = 0; r < 3; ++r) {
        QElapsedTimer t;
        t.start();
        const StudentImport::Preview p = StudentImport::check(bytes);
        check.push_back(ms(t));
        t.restart();
        StudentImport::write(p.accepted);
        write.push_back(ms(t));
        Db::exec(QStringLiteral("delete from student where id like 'I%'"));
        t.restart();
        plainExec(db, "BEGIN");
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO student (id, name, xingbie, nianji, banji, shengri, "
                           "jiguan, jiatingzhuzhi, picturename) VALUES (?,?,?,?,?,?,?,?,'')",
                           -1, &s, nullptr);
        for (const StudentImport::Row& row : p.accepted) {
            // Numbers the parameters in the order of the INSERT: the first loop binds 1 to 5, the
            // birthday is 6 and the second loop binds 7 and 8. Reordering the columns means
            // reordering these too.
            int n = 1;
            for (const char* c : {"id", "name", "xingbie", "nianji", "banji"}) {
                const QByteArray v = row.values.value(QString::fromLatin1(c)).toString().toUtf8();
                sqlite3_bind_text(s, n++, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            }
            // Every CSV row carries the same birthday, so a literal can stand for it.
            sqlite3_bind_text(s, n++, "2012-05-06 00:00:00", -1, SQLITE_STATIC);
            for (const char* c : {"jiguan", "jiatingzhuzhi"}) {
                const QByteArray v = row.values.value(QString::fromLatin1(c)).toString().toUtf8();
                sqlite3_bind_text(s, n++, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            }
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        plainExec(db, "COMMIT");
        plain.push_back(ms(t));
        plainExec(db, "DELETE FROM student WHERE id LIKE 'I%'");
    }
    sqlite3_close(db);
    std::printf("import of %d rows: reading and checking %.1f ms, writing %.1f ms (median); plain "
                "sqlite3 inserts of the same rows %.1f ms\n",
                kImported, median(check), median(write), median(plain));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is measured
    // Checked before anything is created, so the child opens the database named by its parent and
    // never fills one of its own.
    if (argc == 3 && QByteArray(argv[1]) == "--query-only")
        return queryOnly(QString::fromLocal8Bit(argv[2]));

    const int students = envInt("STUDENT_BENCH_STUDENTS", 50000);
    const int photoKb = envInt("STUDENT_BENCH_PHOTO_KB", 200);
    // Deletes the folder with the database in it when main returns, so the shared connection is
    // closed before that.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/exam.mdb");
    if (!Db::openShared(path).isEmpty())
        return 1;
    QElapsedTimer t;
    t.start();
    fill(path, students, photoKb);
    std::printf("student records: %d students with %d KB photos written in %.1f s\n", students,
                photoKb, ms(t) / 1000);
    benchQuery(path, students);
    benchBulkChange(path, students);
    benchImport(path);
    Db::closeShared();
    return 0;
}
