/*
 * Checks on a real PostgreSQL server what the exam role may do and what it is refused. Statements
 * go out through psql under that role, and their effects are read back over the shared connection
 * that the test program holds itself. initTestCase prepares one database, the role and two
 * attempts, one running and one handed in, whose ids and tokens stay in members for the later
 * tests. The refusal statements name them by marks such as {A}, which fill() replaces when a row
 * runs. Because the database is shared by nearly all tests, a test that needs a new attempt takes
 * a student of its own.
 */
#include "ExamFixture.h"
#include "PrivatePostgres.h"

#include "common/db/Database.h"
#include "common/db/ExamRole.h"
#include "common/db/Migrations.h"
#include "common/db/Settings.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace ExamFixture;

namespace {

// The blank, the semicolon and both kinds of quotes are there on purpose: if setUp put this text
// into SQL unescaped, the single quote would end the literal early and the logins below would not
// work.
const QString kPassword = QStringLiteral("Zimmer 12; 'quoted' \"too\"");
// The paper of all attempts here. Its question ids are built from it, as in q202612130001-1.
const QString kPaper = QStringLiteral("202612130001");

// What one psql run left behind, with both streams decoded as UTF-8.
struct Outcome
{
    // Stays -1 when psql did not finish in time, so a hanging run is told apart from success,
    // which is 0.
    int code = -1;
    QString out;
    QString err;
};

} // namespace

// The exam machines' own role on a private server, driven with psql as a
// student with a shell on an exam machine would drive it: the exam itself
// goes through the functions, and everything else is refused by the server.
class tst_examrole : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void examRunsThroughTheFunctions();
    void everythingElseIsRefused_data();
    void everythingElseIsRefused();
    void startsThatMeetAKeyWriteNothing();
    void ownTemporaryTablesAreNotScored();
    // Qt Test runs the slots in the order of their declaration. This one replaces the role's
    // password, so a test that logs in through asExamRole has to stand above it.
    void commandWritesTheExamMachinesSettings();
    void commandOnANewDatabaseMakesItsSchemaFirst();

private:
    // Runs one statement as the exam role; the tuples' fields are split by '|'.
    Outcome asExamRole(const QString& sql) const;
    // Starts psql as the exam role on the commands, one session.
    void startPsql(QProcess& psql, const QStringList& commands) const;
    static Outcome finished(QProcess& psql);
    // The teachers' settings file for a database, in the folder; the folder.
    static QString teachersSettings(const QTemporaryDir& folder, const QString& database);
    // Runs one statement with the settings and password file the command wrote.
    static Outcome withWrittenFiles(const QString& folder, const QString& sql);
    // Starts an attempt as the exam role: its id and token.
    QPair<QString, QString> start(const QString& student) const;
    QString fill(QString sql) const;

    // psql and the shared connection both work in this database, so what one of them commits the
    // other can read.
    QString m_database;
    // Derived from the name of the database by ExamRole::nameFor, not chosen here.
    QString m_role;
    QString m_attempt; // the running attempt of 20260002
    QString m_token;
    QString m_row;      // its first answer row
    QString m_handedIn; // the handed-in attempt of 20260003
    QString m_handedInToken;
    QString m_handedInRow;
};

// The order counts: the students must exist before they can start, the role must be set up before
// psql can log in, and an attempt must be started before its first answer row can be read.
void tst_examrole::initTestCase()
{
    // A missing psql fails the whole run instead of skipping it, since without it nothing here
    // would be tested.
    if (QStandardPaths::findExecutable(QStringLiteral("psql")).isEmpty())
        QFAIL("psql is needed and missing (scripts/install-deps installs it)");
    PrivatePostgres& server = PrivatePostgres::instance();
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    m_database = server.createDatabase();
    QVERIFY2(!m_database.isEmpty(), qPrintable(server.error()));
    QCOMPARE(Db::openSharedServer(server.address(m_database)), QString());
    // A student can start a paper once, so the attempts are shared out: 20260002 stays running,
    // 20260003 is handed in, 20260004 and 20260005 meet existing keys, 20260006 brings a temporary
    // table, and 20260001 sits the complete exam.
    addStudentAndChoiceEssayPaper();
    addStudent(QStringLiteral("20260002"), QStringLiteral("李四"));
    addStudent(QStringLiteral("20260003"), QStringLiteral("王五"));
    addStudent(QStringLiteral("20260004"), QStringLiteral("赵六"));
    addStudent(QStringLiteral("20260005"), QStringLiteral("钱七"));
    addStudent(QStringLiteral("20260006"), QStringLiteral("孙八"));
    // A setting that is not the exam machines' to read.
    Settings::setValue(Settings::Key::NewAccountPassword, QStringLiteral("only-teachers"));
    m_role = ExamRole::nameFor(m_database);
    ExamRole::setUp(Db::SharedConnection(), m_role, kPassword);
    // Set up twice: the second run keeps the role and its rights.
    ExamRole::setUp(Db::SharedConnection(), m_role, kPassword);

    std::tie(m_attempt, m_token) = start(QStringLiteral("20260002"));
    QVERIFY(!m_token.isEmpty());
    // fill() can be used already because {A} and {T} were set just above; {R} would still be
    // replaced by nothing at this point. trimmed() takes off the line end that psql prints after
    // the row.
    m_row = asExamRole(fill(QStringLiteral("select id from zelbrin_exam_answers('{A}', '{T}') "
                                           "limit 1")))
                .out.trimmed();
    std::tie(m_handedIn, m_handedInToken) = start(QStringLiteral("20260003"));
    m_handedInRow = asExamRole(QStringLiteral("select id from zelbrin_exam_answers('%1', '%2') "
                                              "limit 1")
                                   .arg(m_handedIn, m_handedInToken))
                        .out.trimmed();
    // From here on this attempt is closed, which the row "storing into a handed-in attempt"
    // depends on.
    QCOMPARE(asExamRole(QStringLiteral("select zelbrin_exam_hand_in('%1', '%2', 0)")
                            .arg(m_handedIn, m_handedInToken))
                 .code,
             0);
    // An empty id would put '' in place of {R} or {HR}, and the refusal rows would then test
    // another case than their names say.
    QVERIFY(!m_row.isEmpty() && !m_handedInRow.isEmpty());
}

void tst_examrole::cleanupTestCase()
{
    Db::closeShared();
}

// Returns without waiting, so that a test can keep one session open beside another; finished()
// collects the result. psql sends each -c string as a request of its own, so a begin and a commit
// in separate strings enclose those between them, while several statements within one string run
// as a single transaction.
void tst_examrole::startPsql(QProcess& psql, const QStringList& commands) const
{
    const ConnectionSettings::Server address = PrivatePostgres::instance().address(m_database);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // libpq takes PGPASSWORD before it looks at a password file. With PGPASSFILE removed as well,
    // the environment of whoever runs the tests has no say in the login.
    env.insert(QStringLiteral("PGPASSWORD"), kPassword);
    env.remove(QStringLiteral("PGPASSFILE"));
    psql.setProcessEnvironment(env);
    // -X leaves out the user's psqlrc, and -q, -A and -t reduce the output to bare rows that can
    // be compared as text. ON_ERROR_STOP ends the session at the first failing command with a
    // non-zero exit code.
    QStringList arguments{QStringLiteral("-X"),
                          QStringLiteral("-q"),
                          QStringLiteral("-A"),
                          QStringLiteral("-t"),
                          QStringLiteral("-v"),
                          QStringLiteral("ON_ERROR_STOP=1"),
                          QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                              .arg(address.host)
                              .arg(address.port)
                              .arg(m_database, m_role)};
    for (const QString& command : commands)
        arguments << QStringLiteral("-c") << command;
    psql.start(QStringLiteral("psql"), arguments);
}

// Waits up to 30 seconds. On a timeout, or when psql could not be started, the default Outcome
// goes back with code -1 and empty texts. waitForFinished also gives false for a process already
// known to have ended, so the caller must not let the event loop notice the end before this call.
Outcome tst_examrole::finished(QProcess& psql)
{
    Outcome outcome;
    if (!psql.waitForFinished(30000))
        return outcome;
    outcome.code = psql.exitCode();
    outcome.out = QString::fromUtf8(psql.readAllStandardOutput());
    outcome.err = QString::fromUtf8(psql.readAllStandardError());
    return outcome;
}

// Each call is a new session: temporary tables and open transactions do not reach the next call,
// while committed rows do.
Outcome tst_examrole::asExamRole(const QString& sql) const
{
    QProcess psql;
    startPsql(psql, {sql});
    return finished(psql);
}

// Offers the server three ids made from the student's number. For 20260001 they are 20260001a,
// 20260001b and 20260001c, and the last two come back as the ids of the answer rows.
QPair<QString, QString> tst_examrole::start(const QString& student) const
{
    const Outcome started = asExamRole(
        QStringLiteral("select status, attempt_id, token from zelbrin_exam_start('%1', '%2', "
                       "'机房1-01', array['%1a', '%1b', '%1c'])")
            .arg(student, kPaper));
    // An admitted start prints "admitted|id|token". Empty fields are kept by split, so a refusal
    // with no id and token still has three fields, while a failed statement prints nothing and
    // gives one.
    const QStringList fields = started.out.trimmed().split(QLatin1Char('|'));
    // This can only warn, because the Qt Test checks return without a value and so do not fit in a
    // function that returns one. The caller has to look whether the token is empty.
    if (started.code != 0 || fields.size() != 3 || fields[0] != QLatin1String("admitted"))
        qWarning("start of %s: %s%s", qPrintable(student), qPrintable(started.out),
                 qPrintable(started.err));
    return fields.size() == 3 ? qMakePair(fields[1], fields[2]) : qMakePair(QString(), QString());
}

// Works on its own copy of the statement. The closing brace belongs to each mark, so {H} does not
// match inside {HT} or {HR} and the order of the replacements does not matter.
QString tst_examrole::fill(QString sql) const
{
    return sql.replace(QStringLiteral("{A}"), m_attempt)
        .replace(QStringLiteral("{T}"), m_token)
        .replace(QStringLiteral("{R}"), m_row)
        .replace(QStringLiteral("{H}"), m_handedIn)
        .replace(QStringLiteral("{HT}"), m_handedInToken)
        .replace(QStringLiteral("{HR}"), m_handedInRow);
}

// One complete exam in the order a machine goes through it: student, paper, version, setting and
// question are read first without a token, then the start gives the attempt and token that
// storing, following and handing in have to show.
void tst_examrole::examRunsThroughTheFunctions()
{
    QCOMPARE(asExamRole(QStringLiteral("select name, nianji, banji from "
                                       "zelbrin_exam_student('20260001')"))
                 .out.trimmed(),
             QStringLiteral("张三|初二|3班"));
    QCOMPARE(asExamRole(QStringLiteral("select shitimiaoshu, kaoshishijian, questions from "
                                       "zelbrin_exam_paper('%1')")
                            .arg(kPaper))
                 .out.trimmed(),
             QStringLiteral("期中数学|60|2"));
    // The server's answer must equal the newest version this program knows, or the machines and
    // the database would disagree about the schema.
    QCOMPARE(asExamRole(QStringLiteral("select zelbrin_exam_version()")).out.trimmed(),
             QString::number(Migrations::latestVersion()));
    // Written over the shared connection and read by the role, so this is a setting that the role
    // is allowed to see; the refusal rows hold the opposite case.
    Settings::setValue(Settings::Key::ExamFullScreen, QStringLiteral("0"));
    QCOMPARE(asExamRole(QStringLiteral("select zelbrin_exam_setting('%1')")
                            .arg(Settings::nameOf(Settings::Key::ExamFullScreen)))
                 .out.trimmed(),
             QStringLiteral("0"));
    const Outcome question = asExamRole(
        QStringLiteral("select shitileixing, xuanze2youxiao from zelbrin_exam_question('q%1-1')")
            .arg(kPaper));
    QCOMPARE(question.out.trimmed(), QStringLiteral("单选题|1"));

    const auto [attempt, token] = start(QStringLiteral("20260001"));
    QVERIFY(!attempt.isEmpty());
    QCOMPARE(token.size(), 72);
    // The answer rows in the paper's order, with the ids the machine gave.
    const Outcome rows = asExamRole(QStringLiteral("select id, shitiid, xuanze2, wendatidaan from "
                                                   "zelbrin_exam_answers('%1', '%2')")
                                        .arg(attempt, token));
    // Nothing is answered yet: choice 2 is 0 and the written answer after the last bar is empty.
    // The one argument fills %1 in both lines.
    QCOMPARE(rows.out.trimmed(),
             QStringLiteral("20260001b|q%1-1|0|\n20260001c|q%1-2|0|").arg(kPaper));
    // The six numbers after the row id are choices 1 to 6 and the text is the written answer. The
    // first call ticks choice 2 alone, the second leaves the choices at 0 and writes 因为.
    QCOMPARE(asExamRole(QStringLiteral("select zelbrin_exam_store('%1', '%2', '20260001b', 0, 1, "
                                       "0, 0, 0, 0, ''); select zelbrin_exam_store('%1', '%2', "
                                       "'20260001c', 0, 0, 0, 0, 0, 0, '因为')")
                            .arg(attempt, token))
                 .code,
             0);
    // psql prints a boolean as t or f, so "0|t" means no extra minutes and an attempt that is not
    // handed in.
    QCOMPARE(asExamRole(QStringLiteral("select extra_minutes, handed_in_at is null from "
                                       "zelbrin_exam_follow('%1', '%2', 2, 2)")
                            .arg(attempt, token))
                 .out.trimmed(),
             QStringLiteral("0|t"));
    // Choice 2 of 2 points is right; the total stands in the result row.
    QCOMPARE(
        asExamRole(QStringLiteral("select zelbrin_exam_hand_in('%1', '%2', 2)").arg(attempt, token))
            .out.trimmed(),
        QStringLiteral("2"));
    // Read over the other connection, so this sees the total that was committed and not just the
    // number the function returned.
    QCOMPARE(
        Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji where id=?"), {attempt})
            .toDouble(),
        2.0);
    QCOMPARE(Db::scalar(QStringLiteral("select wendatidaan from kaoshijilu where id=?"),
                        {QStringLiteral("20260001c")})
                 .toString(),
             QStringLiteral("因为"));
    QCOMPARE(Db::scalar(QStringLiteral("select yidatishu from kaoshichengji where id=?"), {attempt})
                 .toInt(),
             2);
    // A second hand-in writes nothing and gives the same total; the student
    // cannot start the paper again.
    QCOMPARE(
        asExamRole(QStringLiteral("select zelbrin_exam_hand_in('%1', '%2', 0)").arg(attempt, token))
            .out.trimmed(),
        QStringLiteral("2"));
    // The ids d, e and f are new, so the refusal can come only from the student having sat this
    // paper.
    QCOMPARE(asExamRole(QStringLiteral("select status from zelbrin_exam_start('20260001', '%1', "
                                       "'x', array['d', 'e', 'f'])")
                            .arg(kPaper))
                 .out.trimmed(),
             QStringLiteral("already_sat"));
}

// Each row gives a statement and a part of the error it must cause, so that a misspelt statement
// does not pass as a refusal. Where the server answers with nothing instead of an error, the
// statement makes one: 1 / count(*) divides by zero if the setting reads as null, but would
// succeed with 1 if the password came back.
void tst_examrole::everythingElseIsRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refusal");
    // This text, "does not exist" and "division by zero" are PostgreSQL's own English wording, so
    // these rows need a server that reports in English.
    const QString denied = QStringLiteral("permission denied");
    const QString notThisMachine = QStringLiteral("does not sit attempt");
    QTest::newRow("right choices") << "select shifouzhengque1 from shiti" << denied;
    QTest::newRow("model answer") << "select wendatizhengquedaan from shiti" << denied;
    QTest::newRow("no right choice in a question")
        << QStringLiteral("select shifouzhengque1 from zelbrin_exam_question('q%1-1')").arg(kPaper)
        << QStringLiteral("does not exist");
    QTest::newRow("answer rows") << "select * from kaoshijilu" << denied;
    QTest::newRow("results") << "select * from kaoshichengji" << denied;
    QTest::newRow("teachers") << "select * from teacher" << denied;
    QTest::newRow("students beyond the function") << "select * from student" << denied;
    QTest::newRow("tokens") << "select * from kaoshilingpai" << denied;
    QTest::newRow("settings") << "select * from shezhi" << denied;
    // A setting that is not the exam machines' reads as nothing.
    QTest::newRow("an account password through the settings function")
        << QStringLiteral("select 1 / count(*) from zelbrin_exam_setting('%1') s where s is not "
                          "null")
               .arg(Settings::nameOf(Settings::Key::NewAccountPassword))
        << QStringLiteral("division by zero");
    QTest::newRow("a total") << "update kaoshichengji set kaoshichengji = 100" << denied;
    // The 100 here and the choices set to 1 in the storing rows are the values that the test looks
    // for afterwards in the running attempt.
    QTest::newRow("a score") << "update kaoshijilu set zongdefen = 100" << denied;
    QTest::newRow("deleting answers") << "delete from kaoshijilu" << denied;
    QTest::newRow("deleting questions") << "delete from shiti" << denied;
    QTest::newRow("a result of its own") << "insert into kaoshichengji (id) values ('x')" << denied;
    QTest::newRow("a table of its own") << "create table notes (a int)" << denied;
    // Handing in gives the role a total, yet calling the scoring function directly is denied.
    QTest::newRow("scoring by hand") << "select zelbrin_score_attempt('{A}')" << denied;
    QTest::newRow("storing with a wrong token")
        << "select zelbrin_exam_store('{A}', 'guess', '{R}', 1, 1, 1, 1, 1, 1, '')"
        << notThisMachine;
    // PostgreSQL by default searches a session's temporary tables before the permanent ones. A
    // function that took the table from the caller's search path would find this row and accept
    // 'mine'; the refusal shows that it does not.
    QTest::newRow("a token table of one's own")
        << "create temp table kaoshilingpai (kaoshiID text, lingpai text); insert into "
           "kaoshilingpai values ('{A}', encode(sha256(convert_to('mine', 'UTF8')), 'hex')); "
           "select zelbrin_exam_store('{A}', 'mine', '{R}', 1, 1, 1, 1, 1, 1, '')"
        << notThisMachine;
    // A comparison with null is neither true nor false in SQL, so a check written as a plain "not
    // equal" would let a missing token pass.
    QTest::newRow("storing without a token")
        << "select zelbrin_exam_store('{A}', null, '{R}', 1, 1, 1, 1, 1, 1, '')" << notThisMachine;
    // Both values are real but do not belong together: the attempt is the handed-in one and the
    // token that of the running one.
    QTest::newRow("another attempt's answers")
        << "select * from zelbrin_exam_answers('{H}', '{T}')" << notThisMachine;
    // Attempt and token match here, so the call gets past the token check and is stopped by the
    // row, which belongs to the other attempt.
    QTest::newRow("another attempt's row with one's own token")
        << "select zelbrin_exam_store('{A}', '{T}', '{HR}', 1, 1, 1, 1, 1, 1, '')"
        << QStringLiteral("no answer row");
    // Attempt, token and row all belong together; being handed in is the one thing that stands
    // against the call.
    QTest::newRow("storing into a handed-in attempt")
        << "select zelbrin_exam_store('{H}', '{HT}', '{HR}', 1, 1, 1, 1, 1, 1, '')"
        << QStringLiteral("is handed in");
    QTest::newRow("handing in another attempt")
        << "select zelbrin_exam_hand_in('{A}', '{HT}', 0)" << notThisMachine;
}

// Both conditions are needed. A run that timed out has code -1 and would pass the first, but its
// empty error text fails the second.
void tst_examrole::everythingElseIsRefused()
{
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    const Outcome outcome = asExamRole(fill(sql));
    QVERIFY2(outcome.code != 0, qPrintable(outcome.out));
    QVERIFY2(outcome.err.contains(refusal), qPrintable(outcome.err));
    // Nothing of the running attempt changed.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu where kaoshiID=? and "
                                       "(xuanze1 = 1 or zongdefen = 100)"),
                        {m_attempt})
                 .toInt(),
             0);
    // Expects exactly one row, so it notices a deleted result as well as an attempt that was
    // handed in.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshichengji where "
                                       "jiaojuanshijian is null and id=?"),
                        {m_attempt})
                 .toInt(),
             1);
}

// A start that meets a key writes nothing and says why: an id written
// already by another machine, or the same student started on the same paper
// by another machine a moment before (whose start was not committed yet).
void tst_examrole::startsThatMeetAKeyWriteNothing()
{
    // Counts over the shared connection, which sees committed attempts alone.
    const auto attemptsOf = [](const QString& student) {
        return Db::scalar(QStringLiteral("select count(*) from kaoshichengji where studentid=?"),
                          {student})
            .toInt();
    };
    // Only the first of the three ids varies. The other two are the same in both calls below, so
    // the second call can be admitted only if the refused one left neither of them behind.
    const QString startOf4 = QStringLiteral("select status from zelbrin_exam_start('20260004', "
                                            "'%1', 'x', array['%2', '20260004y', '20260004z'])");
    QCOMPARE(asExamRole(startOf4.arg(kPaper, m_attempt)).out.trimmed(),
             QStringLiteral("ids_taken"));
    QCOMPARE(attemptsOf(QStringLiteral("20260004")), 0);
    QCOMPARE(asExamRole(startOf4.arg(kPaper, QStringLiteral("20260004x"))).out.trimmed(),
             QStringLiteral("admitted"));

    // The first machine's start waits, uncommitted; the second machine's
    // start meets its row in the key on student and paper.
    QProcess first;
    // The start's rows are written at once but stay uncommitted for the two seconds of pg_sleep,
    // which is the time the second machine's start has to arrive in.
    startPsql(first, {QStringLiteral("begin"),
                      QStringLiteral("select status from zelbrin_exam_start('20260005', '%1', "
                                     "'a', array['r1', 'r2', 'r3'])")
                          .arg(kPaper),
                      QStringLiteral("select pg_sleep(2)"), QStringLiteral("commit")});
    // Once the role's session is seen sleeping, its start has already run. Without this wait the
    // second start could come first and be admitted.
    QTRY_COMPARE_WITH_TIMEOUT(
        Db::scalar(QStringLiteral("select count(*) from pg_stat_activity where wait_event = "
                                  "'PgSleep' and usename = ?"),
                   {m_role})
            .toInt(),
        1, 20000);
    // An insert that meets an uncommitted row with the same unique key waits until that
    // transaction ends. This call therefore blocks until the first session commits and then
    // reports already_sat.
    const Outcome second = asExamRole(QStringLiteral("select status from zelbrin_exam_start("
                                                     "'20260005', '%1', 'b', array['s1', 's2', "
                                                     "'s3'])")
                                          .arg(kPaper));
    const Outcome firstDone = finished(first);
    // pg_sleep returns void, which psql prints as an empty line; trimming leaves just the status.
    QCOMPARE(firstDone.out.trimmed(), QStringLiteral("admitted"));
    QCOMPARE(second.out.trimmed(), QStringLiteral("already_sat"));
    QCOMPARE(attemptsOf(QStringLiteral("20260005")), 1);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu where id in ('s1', 's2', "
                                       "'s3')"))
                 .toInt(),
             0);
}

// Returns an empty path if the file cannot be opened. The file is closed on leaving the function,
// so its text is on disk before the caller reads the folder.
QString tst_examrole::teachersSettings(const QTemporaryDir& folder, const QString& database)
{
    QFile settings(folder.filePath(ConnectionSettings::fileName()));
    if (!settings.open(QIODevice::WriteOnly))
        return {};
    settings.write(PrivatePostgres::instance().settingsText(database).toUtf8());
    return folder.path();
}

// Sets no PGPASSWORD, unlike startPsql: the password is left to the password file named in the
// settings, so a working login shows that both written files fit together.
Outcome tst_examrole::withWrittenFiles(const QString& folder, const QString& sql)
{
    const ConnectionSettings::Choice written = ConnectionSettings::read(folder);
    QProcess psql;
    // The quotes around the passfile value are needed because the path can hold blanks, as in "for
    // the exam machines".
    psql.start(QStringLiteral("psql"),
               {QStringLiteral("-X"), QStringLiteral("-A"), QStringLiteral("-t"),
                QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 passfile='%5'")
                    .arg(written.server.host)
                    .arg(written.server.port)
                    .arg(written.server.database, written.server.user, written.server.passfile),
                QStringLiteral("-c"), sql});
    return finished(psql);
}

// A session's temporary table named like the answer rows never stands in
// for them when the hand-in scores the attempt.
void tst_examrole::ownTemporaryTablesAreNotScored()
{
    const auto [attempt, token] = start(QStringLiteral("20260006"));
    QVERIFY(!token.isEmpty());
    // All statements are in one string and so in one session, where the temporary table still
    // exists when the hand-in runs. Its row ticks six right choices at 100 points each.
    const Outcome handedIn = asExamRole(
        QStringLiteral(
            "create temp table kaoshijilu (kaoshiID text, paixu float, shitiid text, zongdefen "
            "float, xuanze1 int, xuanze2 int, xuanze3 int, xuanze4 int, xuanze5 int, xuanze6 int, "
            "shifouzhengque1 int, shifouzhengque2 int, shifouzhengque3 int, shifouzhengque4 int, "
            "shifouzhengque5 int, shifouzhengque6 int, meigexuanzedefen float, meigecuowujianfen "
            "float); insert into kaoshijilu values ('%1', 1, 'x', 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, "
            "1, 1, 100, 0); select zelbrin_exam_hand_in('%1', '%2', 0)")
            .arg(attempt, token));
    QVERIFY2(handedIn.code == 0, qPrintable(handedIn.err));
    // Nothing answered in the attempt's own rows: the right choice left out
    // costs its deduction, -1; the fake row would give 600.
    QCOMPARE(handedIn.out.trimmed().split(QLatin1Char('\n')).last(), QStringLiteral("-1"));
    // The stored total has to agree with the returned one, so the scoring wrote what it reported.
    QCOMPARE(
        Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji where id=?"), {attempt})
            .toDouble(),
        -1.0);
}

// What a school runs once: the role gets a new password, and the folder
// holds the settings file and the password file an exam machine connects with.
void tst_examrole::commandWritesTheExamMachinesSettings()
{
    QTemporaryDir teachers;
    QTemporaryDir machines;
    // This folder does not exist yet and has blanks in its name, so the command has to create it
    // and write a path that can be read back.
    const QString folder = machines.filePath(QStringLiteral("for the exam machines"));
    QCOMPARE(ExamRole::runCommand(ConnectionSettings::read(teachersSettings(teachers, m_database)),
                                  folder),
             0);

    const ConnectionSettings::Choice written = ConnectionSettings::read(folder);
    QCOMPARE(written.error, QString());
    QCOMPARE(written.mode, QStringLiteral("wl"));
    QCOMPARE(written.server.user, m_role);
    QCOMPARE(written.server.database, m_database);
    // Qt reports the owner's rights a second time in higher bits, which the mask cuts off. What
    // remains must be read and write for the user alone, because on Unix libpq ignores a password
    // file that the group or others can access.
    QCOMPARE(QFile::permissions(written.server.passfile) & 0x0777,
             QFileDevice::ReadUser | QFileDevice::WriteUser);
    const Outcome student = withWrittenFiles(
        folder, QStringLiteral("select name from zelbrin_exam_student('20260001')"));
    QVERIFY2(student.code == 0, qPrintable(student.err));
    QCOMPARE(student.out.trimmed(), QStringLiteral("张三"));
    // The password changed: the one of the other tests no longer connects.
    QVERIFY(asExamRole(QStringLiteral("select 1")).code != 0);
}

// A school that runs the command before the teachers' program ever opened
// the new database: the schema is made, then the role is given its functions.
void tst_examrole::commandOnANewDatabaseMakesItsSchemaFirst()
{
    // This database is never opened over the shared connection, so no other step of the test could
    // have made its schema.
    const QString database = PrivatePostgres::instance().createDatabase();
    QVERIFY(!database.isEmpty());
    QTemporaryDir teachers;
    QTemporaryDir machines;
    QCOMPARE(ExamRole::runCommand(ConnectionSettings::read(teachersSettings(teachers, database)),
                                  machines.path()),
             0);
    // The call works only if the schema was made and the role was then allowed to use its
    // functions; the version shows that no migration was left out.
    QCOMPARE(withWrittenFiles(machines.path(), QStringLiteral("select zelbrin_exam_version()"))
                 .out.trimmed(),
             QString::number(Migrations::latestVersion()));
}

// Runs with a QCoreApplication and so needs no display.
QTEST_GUILESS_MAIN(tst_examrole)
#include "tst_examrole.moc"
