/*
 * Fills a file database with rows that are awkward to carry over, copies it to a fresh private
 * PostgreSQL database and compares the two sides. Each test makes its own file with TestDatabase
 * and fill and gets its server database from emptyServerDatabase; except where examadmin does the
 * copying, it connects through openTarget under the name target. The source handed to
 * ServerCopy::copy is the shared connection, so that one has to stay open until the copy returns.
 * A set-up helper that fails ends the whole run with qFatal, because the checks after it would
 * mean nothing.
 */
#include "LogCapture.h"
#include "TestDatabase.h"

#include "common/db/Recordset.h"
#include "common/db/Schema.h"
#include "common/db/ServerCopy.h"

#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Moving an installation from its file to a server: every row and every
// byte arrives, a server that holds data is refused, and a copy that fails
// leaves the server as empty as it was.
class tst_servercopy : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order of declaration. None relies on another, since each
    // starts from a new file and a new server database.
    void everyRowAndByteArrives();
    void targetWithDataIsRefused();
    void failedCopyLeavesTheServerEmpty();
    void commandOfExamadmin();

private:
    // A file with questions, pictures, students and an attempt in it.
    static void fill();
    QString emptyServerDatabase();
    QSqlDatabase openTarget(const QString& database);
};

namespace {

// Gives data that can be made again for a comparison instead of being kept. As 31 is odd, i * 31
// takes 256 different byte values before it repeats, and i >> 7 adds one after every 128 bytes, so
// neighbouring blocks of 256 bytes differ and a lost or swapped block shows. For example, bytes(3,
// '\xff') is ff, 1e, 3d.
QByteArray bytes(int size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 31 + (i >> 7));
    return b;
}

// Turns each row into one line with | between its cells. Null is written as <null>, which keeps it
// apart from an empty string. A query without rows gives an empty list, while a failing one ends
// the run and so cannot pass for an empty table.
QStringList rows(const QSqlDatabase& db, const QString& sql)
{
    QStringList out;
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

void tst_servercopy::fill()
{
    // A long picture on one student and none on the next: the second insert names only id and
    // Name, and its doubled quote stores O'Brien.
    Db::exec(QStringLiteral("insert into student (id, Name, nianji, banji, shengri, picture) "
                            "values ('20260001', '张三', '初二', '3班', '2012-05-06 00:00:00', ?)"),
             {bytes(200000, 'a')});
    Db::exec(QStringLiteral("insert into student (id, Name) values ('20260002', 'O''Brien')"));
    // The recordset serves only to add rows, so its condition leaves out the ids q1 to q3 used
    // below.
    RecordsetPtr q = OpenRecordset(QStringLiteral("select * from shiti where id='0'"));
    for (int i = 1; i <= 3; ++i) {
        q->AddNew();
        q->setField(QStringLiteral("id"), QStringLiteral("q%1").arg(i));
        q->setField(QStringLiteral("shitileixing"), QStringLiteral("单选题"));
        // Size and seed both change with i, so no two questions share content: 5000 bytes from
        // 'l', 10000 from 'm', 15000 from 'n'. A copy that mixed up rows would show in the lengths
        // alone.
        q->setField(QStringLiteral("shitineirong"), bytes(5000 * i, char('k' + i)));
        q->setField(QStringLiteral("shitixuanze1"), QByteArray("{\\rtf1 甲}"));
        q->setField(QStringLiteral("zongdefen"), 2.5 * i);
        // Only question 2 has sound; the other two get an empty array, so long columns without
        // content are copied too.
        q->setField(QStringLiteral("duomeiti"), i == 2 ? bytes(70000, 'z') : QByteArray());
        q->Update();
    }
    // A single zero byte, and a run that begins with ff, which no UTF-8 text can contain: values
    // that would not survive being handled as text.
    Db::exec(QStringLiteral("insert into sucai (id, miaoshu, picture, forcache) values ('s1', "
                            "'图', ?, ?)"),
             {bytes(1, '\0'), bytes(3, '\xff')});
    Db::exec(QStringLiteral("insert into kaoshichengji (id, studentid, shitimuluid, "
                            "kaoshichengji, kaoshishijian, shifoupingjuan) values ('a1', "
                            "'20260001', 'P1', 7.5, '2026-12-13 09:00:00', '否')"));
    // The answer ends in %, _ and a quote, characters with a meaning of their own in SQL patterns
    // and literals. zongdefen is not set here; failedCopyLeavesTheServerEmpty gives this row its
    // bad value.
    Db::exec(QStringLiteral("insert into kaoshijilu (id, kaoshiID, shitiid, paixu, wendatidaan) "
                            "values ('j1', 'a1', 'q1', 10, '答案 %_''')"));
    // The explicit NULL has to arrive as null, which rows tells apart from an empty string.
    Db::exec(QStringLiteral("insert into teacher (id, loginname, chineseName, qx) values ('t2', "
                            "'zhang', '张老师', NULL)"));
}

// Each call asks the server for another database, so one test's tables cannot be met by the next.
// An empty name means that none was made, and the server then holds the reason.
QString tst_servercopy::emptyServerDatabase()
{
    PrivatePostgres& server = PrivatePostgres::instance();
    const QString name = server.createDatabase();
    if (name.isEmpty())
        qFatal("%s", qPrintable(server.error()));
    return name;
}

QSqlDatabase tst_servercopy::openTarget(const QString& database)
{
    // Opening must not set anything up: the copy is meant to start from an empty database, and
    // failedCopyLeavesTheServerEmpty expects no table at all afterwards.
    Db::OpenOptions keepEmpty;
    keepEmpty.createIfMissing = false;
    // The connection name is fixed, so a test that opens a second target closes the first with
    // Db::closeNamed beforehand.
    const QString reason = Db::openNamedServer(
        QStringLiteral("target"), PrivatePostgres::instance().address(database), keepEmpty);
    if (!reason.isEmpty())
        qFatal("%s", qPrintable(reason));
    return QSqlDatabase::database(QStringLiteral("target"));
}

void tst_servercopy::everyRowAndByteArrives()
{
    TestDatabase file(TestDatabase::AlwaysFile);
    fill();
    const QSqlDatabase target = openTarget(emptyServerDatabase());
    const ServerCopy::Report report = ServerCopy::copy(Db::SharedConnection(), target);
    QCOMPARE(report.error, QString());
    // 3 questions x 8 long columns, 2 students, 1 material x 2 columns.
    QCOMPARE(report.longValues, qint64(3 * 8 + 2 + 2));

    // Going through the schema keeps the check complete when a table or column is added there.
    // Binary columns are compared by length, which keeps raw bytes out of the joined text;
    // ordering by id lets the rows be paired by position.
    for (const Schema::Table& table : Schema::tables()) {
        QStringList names;
        for (const Schema::Column& col : table.columns)
            names << (col.kind == Schema::Kind::Binary
                          ? QStringLiteral("length(") + col.name + QStringLiteral(")")
                          : col.name);
        const QString sql = QStringLiteral("select ") + names.join(QStringLiteral(", ")) +
                            QStringLiteral(" from ") + table.name + QStringLiteral(" order by id");
        QStringList fromFile = rows(Db::SharedConnection(), sql);
        QStringList onServer = rows(target, sql);
        // Numbers read back in each engine's own spelling: 7.5 stays 7.5.
        QCOMPARE(onServer.size(), fromFile.size());
        // The sizes were compared first, and a failed QCOMPARE leaves the function, so onServer[i]
        // exists for each i.
        for (int i = 0; i < fromFile.size(); ++i) {
            const QStringList a = fromFile[i].split(QLatin1Char('|'));
            const QStringList b = onServer[i].split(QLatin1Char('|'));
            for (int c = 0; c < a.size(); ++c) {
                // Set from the file's cell alone at first; the numeric comparison also needs the
                // server's cell to parse. That way 5 equals 5.0, while <null> is no number and has
                // to match as text, so a null cannot pass for 0.
                bool bothNumbers = false;
                const double x = a[c].toDouble(&bothNumbers);
                bool ok = false;
                const double y = b[c].toDouble(&ok);
                if (bothNumbers && ok)
                    QCOMPARE(y, x);
                else
                    QCOMPARE(b[c], a[c]);
            }
        }
    }
    // The bytes themselves, not only their lengths.
    QSqlQuery pic(target);
    QVERIFY(pic.exec(QStringLiteral("select picture from student where id='20260001'")));
    QVERIFY(pic.next());
    QCOMPARE(pic.value(0).toByteArray(), bytes(200000, 'a'));
    // The file's accounts and lists, not a second first account.
    QCOMPARE(rows(target, QStringLiteral("select loginname from teacher order by loginname")),
             (QStringList{QStringLiteral("aaa"), QStringLiteral("zhang")}));
    // fill adds no row to minzu. A list stored twice would count 112.
    QCOMPARE(rows(target, QStringLiteral("select count(*) from minzu")),
             QStringList{QStringLiteral("56")});
    Db::closeNamed(QStringLiteral("target"));
}

void tst_servercopy::targetWithDataIsRefused()
{
    TestDatabase file(TestDatabase::AlwaysFile);
    fill();
    const QString database = emptyServerDatabase();
    {
        // The first connection is closed before anything is checked, so what the second one finds
        // was really stored on the server and not just pending in an open transaction.
        const QSqlDatabase target = openTarget(database);
        QCOMPARE(ServerCopy::copy(Db::SharedConnection(), target).error, QString());
        Db::closeNamed(QStringLiteral("target"));
    }
    // A teacher works on the server; a second copy must not touch it.
    Db::exec(QStringLiteral("update student set Name = '已改' where id = '20260002'"));
    const QSqlDatabase target = openTarget(database);
    // fill puts nothing into nianji, so this is its only row. After the refusal a count of 0 would
    // mean the table was emptied, and a student named 已改 would mean the file's row was written
    // over the server's.
    Db::exec(target,
             QStringLiteral("insert into nianji (id, nianjimingcheng) values ('n1', '初三')"));
    const ServerCopy::Report again = ServerCopy::copy(Db::SharedConnection(), target);
    // Said as a refusal, not as a database failure.
    QVERIFY2(again.error.contains(QStringLiteral("已经有数据")) &&
                 !again.error.contains(QStringLiteral("数据库操作失败")) &&
                 !again.error.contains(QStringLiteral("数据表")),
             qPrintable(again.error));
    QCOMPARE(rows(target, QStringLiteral("select Name from student where id = '20260002'")),
             QStringList{QStringLiteral("O'Brien")});
    QCOMPARE(rows(target, QStringLiteral("select count(*) from nianji")),
             QStringList{QStringLiteral("1")});
    Db::closeNamed(QStringLiteral("target"));
}

void tst_servercopy::failedCopyLeavesTheServerEmpty()
{
    TestDatabase file(TestDatabase::AlwaysFile);
    fill();
    // A value the server cannot take in a number column, as an old file may hold.
    Db::exec(QStringLiteral("update kaoshijilu set zongdefen = 'x' where id = 'j1'"));
    const QString database = emptyServerDatabase();
    const QSqlDatabase target = openTarget(database);
    ServerCopy::Report report;
    // logOf runs the copy inside the lambda and returns what was logged meanwhile; the report
    // comes out through the captured reference.
    const QStringList logged =
        logOf([&] { report = ServerCopy::copy(Db::SharedConnection(), target); });
    // The refusal is said plainly; the table it failed on is in the log.
    QVERIFY2(report.error.contains(QStringLiteral("没有保存任何内容")) &&
                 !report.error.contains(QStringLiteral("kaoshijilu")),
             qPrintable(report.error));
    QVERIFY2(logged.join(QLatin1Char('\n')).contains(QStringLiteral("table kaoshijilu")),
             qPrintable(logged.join(QLatin1Char('\n'))));
    // Not only the rows but the tables themselves must be gone.
    QVERIFY(target.tables().isEmpty());
    Db::closeNamed(QStringLiteral("target"));
    // Mended, the copy goes through.
    Db::exec(QStringLiteral("update kaoshijilu set zongdefen = 4 where id = 'j1'"));
    // The same database is used again on purpose: anything left from the failed attempt could make
    // this copy refuse or collide.
    QCOMPARE(ServerCopy::copy(Db::SharedConnection(), openTarget(database)).error, QString());
    Db::closeNamed(QStringLiteral("target"));
}

void tst_servercopy::commandOfExamadmin()
{
    TestDatabase file(TestDatabase::AlwaysFile);
    fill();
    // The file now belongs to the other process, so this one lets go of it first.
    Db::closeShared();
    // The command line carries no path, so the program is placed in the database's folder, with
    // the settings naming the server beside it.
    const QString program = file.folder() + QStringLiteral("/examadmin");
    QVERIFY(QFile::copy(QStringLiteral(EXAMADMIN_BIN), program));
    QFile settings(file.folder() + QLatin1Char('/') + ConnectionSettings::fileName());
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(PrivatePostgres::instance().settingsText(emptyServerDatabase()).toUtf8());
    // Closing writes out the buffered settings; the program started next would otherwise read an
    // incomplete file.
    settings.close();

    QProcess copy;
    copy.start(program, {QStringLiteral("--copy-to-server")});
    // Waits up to two minutes. False also covers a program that did not start, so the exit code
    // below belongs to a real run.
    QVERIFY(copy.waitForFinished(120000));
    const QString out = QString::fromUtf8(copy.readAllStandardOutput());
    QVERIFY2(copy.exitCode() == 0,
             qPrintable(out + QString::fromUtf8(copy.readAllStandardError())));
    QVERIFY2(out.contains(QStringLiteral("复制完成")) && out.contains(QStringLiteral("shiti: 3")),
             qPrintable(out));
    // Run again, it refuses: the server holds the data now.
    QProcess again;
    again.start(program, {QStringLiteral("--copy-to-server")});
    QVERIFY(again.waitForFinished(120000));
    // A refusal ends with code 1 and is explained on standard output, where the success message
    // also goes.
    QCOMPARE(again.exitCode(), 1);
    const QString refusal = QString::fromUtf8(again.readAllStandardOutput());
    QVERIFY2(refusal.contains(QStringLiteral("没有复制：服务器上的数据库已经有数据")) &&
                 !refusal.contains(QStringLiteral("数据表")),
             qPrintable(refusal));
}

// Nothing here needs a GUI, so the test runs with a plain QCoreApplication. The moc include is
// needed because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(tst_servercopy)
#include "tst_servercopy.moc"
