/*
 * Fills an SQLite file with generated students and exam results, and names the path and constants
 * its users share. makeDatabase writes the students first, then spreads the results over the days
 * in date order, each for a randomly drawn student. Grade and class are computed from the
 * student's number by the same formulas in both loops, so a result row agrees with its student
 * row; a change to one has to be made in the other. The random generator has a fixed seed, so
 * repeated makings yield the same rows. Callers take databasePath, pass it to makeDatabase and
 * then open the file themselves.
 */
#pragma once

// The large school's database of the results benchmarks: 1,000,000 results
// over five years and 20,000 students, made once per build folder in
// bench-data/ and kept for later runs.
#include "bench/BenchDatabaseFile.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace ResultsDatabase {

inline constexpr int kResults = 1000000;
inline constexpr int kStudents = 20000;
// kToday's initializer reads this date, so it has to stay defined above kToday. Adding 912 of the
// 1825 days gives 2022-07-01.
inline const QDate kFirstDay(2020, 1, 1);
inline constexpr int kDays = 5 * 365;
// A day in the middle of the five years: the window opens on it.
inline const QDate kToday = kFirstDay.addDays(kDays / 2);

using BenchDatabaseFile::check;

// The database, made once per build folder and kept for later runs.
inline QString databasePath()
{
    return BenchDatabaseFile::pathOf(QStringLiteral("grading-1m.mdb"));
}

inline void makeDatabase(const QString& path)
{
    sqlite3* db = BenchDatabaseFile::beginMaking(path);
    // On a null handle no rows are inserted here, and the caller goes on with the file at path.
    if (!db)
        return;
    const char* grades[] = {"初一", "初二", "初三", "高一", "高二", "高三"};
    const char* subjects[] = {"语文", "数学", "英语", "物理", "化学", "生物", "历史", "地理"};
    const char* states[] = {"在校", "在校", "在校", "休学", "毕业"};
    QRandomGenerator random(20261213);

    sqlite3_stmt* student = nullptr;
    check(sqlite3_prepare_v2(db,
                             "insert into student (id, Name, nianji, banji, dangqianzhuangtai) "
                             "values (?, ?, ?, ?, ?)",
                             -1, &student, nullptr),
          db, "prepare student");
    for (int i = 0; i < kStudents; ++i) {
        const QByteArray id = QByteArray::number(20200000 + i);
        const QByteArray name = QStringLiteral("学生%1").arg(i).toUtf8();
        const QByteArray banji = QStringLiteral("%1班").arg(1 + i % 12).toUtf8();
        // The id, name and class buffers die with this pass of the loop, so SQLite is told to copy
        // them. The grade and state strings are literals and are bound without a copy.
        sqlite3_bind_text(student, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(student, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(student, 3, grades[i % 6], -1, SQLITE_STATIC);
        sqlite3_bind_text(student, 4, banji.constData(), int(banji.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(student, 5, states[i % 5], -1, SQLITE_STATIC);
        check(sqlite3_step(student), db, "student");
        sqlite3_reset(student);
    }
    sqlite3_finalize(student);

    sqlite3_stmt* result = nullptr;
    check(sqlite3_prepare_v2(
              db,
              "insert into kaoshichengji (id, studentid, shitimuluid, shitimiaoshu, kaoshikemu, "
              "kaoshijibie, kaoshileixing, kaoshifaqidanwei, kaoshizhixingdanwei, "
              "kaoshichengjipaiming, kaoshichengji, kaoshirennianji, kaoshirenbanji, "
              "kaoshishijian, kaoshishuoming, shifoupingjuan) values (?, ?, ?, ?, ?, '学校级', "
              "'期中考试', '教务处', '教务处', 0, ?, ?, ?, ?, '', ?)",
              -1, &result, nullptr),
          db, "prepare result");
    for (int i = 0; i < kResults; ++i) {
        const int s = int(random.bounded(kStudents));
        // The division gives 547, and the 1 added makes it 548 results a day: result 999,999 falls
        // on day 1824, the last one, which gets 448. With 547 a day the last results would land on
        // day 1828, past the five years.
        const int day = i / (kResults / kDays + 1);
        const QDateTime when(kFirstDay.addDays(day), QTime(8, 0).addSecs(random.bounded(36000)));
        const QByteArray id = QByteArray::number(qint64(100000000000000000LL) + i);
        const QByteArray sid = QByteArray::number(20200000 + s);
        // A student sits a paper once: every result has a paper of its own.
        const QByteArray paper = QByteArray::number(qint64(200000000000000000LL) + i);
        const char* subject = subjects[day % 8];
        const QByteArray text = (QString::fromUtf8(subject) + QStringLiteral("期中考试")).toUtf8();
        const QByteArray banji = QStringLiteral("%1班").arg(1 + s % 12).toUtf8();
        const QByteArray time = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        sqlite3_bind_text(result, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(result, 2, sid.constData(), int(sid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(result, 3, paper.constData(), int(paper.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(result, 4, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(result, 5, subject, -1, SQLITE_STATIC);
        // Marks run from 0.0 to 100.0 in steps of 0.1, since bounded(1001) gives 0 to 1000.
        sqlite3_bind_double(result, 6, double(random.bounded(1001)) / 10.0);
        sqlite3_bind_text(result, 7, grades[s % 6], -1, SQLITE_STATIC);
        sqlite3_bind_text(result, 8, banji.constData(), int(banji.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(result, 9, time.constData(), int(time.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(result, 10, i % 3 ? "是" : "否", -1, SQLITE_STATIC);
        check(sqlite3_step(result), db, "result");
        sqlite3_reset(result);
    }
    sqlite3_finalize(result);
    BenchDatabaseFile::finishMaking(db, path);
}

} // namespace ResultsDatabase
