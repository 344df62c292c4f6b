/*
 * Makes one demo database from the description and then examines it with queries, RTF and sound
 * checks and a trial admission. initTestCase builds it and opens it as the shared connection,
 * which the later tests read; it also parses the description into m_school, from which many
 * expected values are taken. The tests of refusals call DemoSchool::make again in folders of their
 * own, with the shared connection closed, and reopen the demo database straight afterwards. That
 * reopening matters, because tests that run later expect the connection to be there.
 */
#include "common/db/Database.h"
#include "common/rtf/RtfReader.h"
#include "examdesk/ExamAttempt.h"
#include "tools/demo/DemoDescription.h"
#include "tools/demo/DemoSchool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtEndian>
#include <QtTest>

// The demo database made from the repository's description: whole, with the
// contents it promises, and never made over an existing file.
class tst_demodatabase : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the other slots and runs none of the tests if it fails, so they
    // can rely on m_path, m_school and m_outcome.
    void initTestCase();
    void cleanupTestCase();
    void passesIntegrityCheck();
    // A slot ending in _data runs just before the test of the same name and supplies its rows. As
    // this happens after initTestCase, the expected values may come from m_school.
    void holdsWhatTheDescriptionPromises_data();
    void holdsWhatTheDescriptionPromises();
    void listsFollowTheDescription_data();
    void listsFollowTheDescription();
    void lastExamIsToday();
    void attemptsAreWholeAndScored();
    void questionsCarryPicturesFormulasAndSound();
    void suggestedStudentMaySitTheFirstPaper();
    void refusesAnExistingFile_data();
    void refusesAnExistingFile();
    void refusesAFaultyDescription_data();
    void refusesAFaultyDescription();

private:
    // Returns the raw text, read anew on each call. An unreadable description ends the run, since
    // nothing could be tested without it.
    static QByteArray description();
    // Owns the folder that holds the demo database and removes it when the test object goes.
    QTemporaryDir m_dir;
    QString m_path;
    // The description parsed separately from the making, so what the database holds is compared
    // with what was asked for.
    DemoDescription::School m_school;
    // What make returned: besides the error, the student and paper that
    // suggestedStudentMaySitTheFirstPaper tries out.
    DemoSchool::Outcome m_outcome;
};

QByteArray tst_demodatabase::description()
{
    QFile file(QStringLiteral(DEMO_DESCRIPTION));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the demo description %s", DEMO_DESCRIPTION);
    return file.readAll();
}

void tst_demodatabase::initTestCase()
{
    QString error;
    // Parsed first, so a mistake in the description is reported as such and not as a failure to
    // make the database.
    m_school = DemoDescription::parse(description(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_path = m_dir.filePath(QStringLiteral("exam.mdb"));
    m_outcome = DemoSchool::make(description(), m_path);
    QVERIFY2(m_outcome.error.isEmpty(), qPrintable(m_outcome.error));
    // Only the database itself is left in the folder.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("exam.mdb")});
    // Opened only after the folder was listed, so that the listing shows what make left and
    // nothing that opening might add.
    QCOMPARE(Db::openShared(m_path), QString());
}

void tst_demodatabase::cleanupTestCase()
{
    // Closed here because the temporary folder is deleted later, with the test object; an open
    // file could keep it from being removed on some systems.
    Db::closeShared();
}

void tst_demodatabase::passesIntegrityCheck()
{
    // SQLite answers with the single row ok when it finds no damage, and with a description of the
    // problems otherwise.
    QCOMPARE(Db::scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

void tst_demodatabase::holdsWhatTheDescriptionPromises_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("expected");
    // Summed over the papers to give three expected counts. Papers with 10 and 8 takers, of which
    // 6 and 0 are graded, would mean 18 attempts, 6 graded and 12 waiting.
    int attempts = 0, graded = 0;
    for (const DemoDescription::Paper& paper : m_school.papers) {
        attempts += paper.takers;
        graded += paper.graded;
    }
    // The statements contain Chinese literals, so they are decoded as UTF-8 explicitly.
    const auto row = [](const char* name, const char* sql, int expected) {
        QTest::newRow(name) << QString::fromUtf8(sql) << expected;
    };
    // Where a plain number stands as the expected value, it is fixed here and not taken from
    // m_school: a description with more students or papers needs these rows changed as well.
    row("60 students", "select count(*) from student", 60);
    // The || joins grade and class into one text, so equal class names in two grades count
    // separately. A student without one of them gives null, which count(distinct) leaves out.
    row("students in every class of their grade",
        "select count(distinct nianji || banji) from student", 6);
    row("grades", "select count(*) from nianji", int(m_school.grades.size()));
    row("classes", "select count(*) from banji", int(m_school.classes.size()));
    row("subjects", "select count(*) from kebie", int(m_school.subjects.size()));
    row("majors", "select count(*) from zhuanye", int(m_school.majors.size()));
    row("units", "select count(*) from danwei", int(m_school.units.size()));
    // The extra one is the account aaa, which is in the database without being in the description.
    row("teachers beside the first account", "select count(*) from teacher",
        1 + int(m_school.teachers.size()));
    row("three papers", "select count(*) from shitimulu", 3);
    row("all four question types", "select count(distinct shitileixing) from shiti", 4);
    row("listening questions", "select count(*) from shiti where duomeititype='wav'", 2);
    row("no question outside a paper",
        "select count(*) from shiti where id not in (select shitiid from shijuan)", 0);
    // A paper id marks an attempt made online; an empty one marks a result entered by hand,
    // counted in its own row below.
    row("online attempts", "select count(*) from kaoshichengji where shitimuluid<>''", attempts);
    row("graded attempts", "select count(*) from kaoshichengji where shifoupingjuan='是'", graded);
    row("attempts waiting for grading",
        "select count(*) from kaoshichengji where shitimuluid<>'' and shifoupingjuan='否'",
        attempts - graded);
    row("results entered by hand", "select count(*) from kaoshichengji where shitimuluid=''",
        int(m_school.results.size()));
    row("comments", "select count(*) from pingyu", int(m_school.comments.size()));
    row("rewards and penalties", "select count(*) from jiangfa", int(m_school.rewards.size()));
    row("student photos", "select count(*) from student where picturename='png'", m_school.photos);
    row("pictures in the material library", "select count(*) from sucai", 4);
    row("school name", "select count(*) from shezhi where zhi='青山县第一中学'", 1);
}

void tst_demodatabase::holdsWhatTheDescriptionPromises()
{
    QFETCH(QString, sql);
    QFETCH(int, expected);
    // Every statement gives a single number, so one comparison serves all the rows.
    QCOMPARE(Db::scalar(sql).toInt(), expected);
}

void tst_demodatabase::listsFollowTheDescription_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("grades") << "select nianjimingcheng from nianji order by id" << m_school.grades;
    QTest::newRow("classes") << "select banjimingcheng from banji order by id" << m_school.classes;
    QTest::newRow("subjects") << "select kebiemingcheng from kebie order by id"
                              << m_school.subjects;
    // The first account is expected ahead of the described teachers, so its id has to sort before
    // theirs.
    QStringList teachers{QStringLiteral("aaa")};
    for (const DemoDescription::Teacher& t : m_school.teachers)
        teachers << t.loginName;
    QTest::newRow("teachers, the first account first")
        << "select loginname from teacher order by id" << teachers;
}

// The windows list these rows by id: they show them in the description's order.
void tst_demodatabase::listsFollowTheDescription()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    QStringList names;
    // The column is taken by position through fieldName(0), because each statement selects a
    // different one. Comparing whole lists checks order, number and spelling together.
    for (const RecordsetPtr rows = OpenRecordset(sql); !rows->isEOF(); rows->MoveNext())
        names << rows->Fields(rows->fieldName(0)).toString();
    QCOMPARE(names, expected);
}

// Every online attempt has one answer row per question of its paper; an
// ungraded one holds the automatic scores, a graded one the teacher's; the
// result is the sum of its rows.
void tst_demodatabase::lastExamIsToday()
{
    // The description's calendar is laid on the day the demo is made: the
    // results window, which opens on today's results, shows rows at once.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QVERIFY(Db::scalar(QStringLiteral("select count(*) from kaoshichengji where shitimuluid<>'' "
                                      "and kaoshishijian like ?"),
                       {QString(today + QLatin1Char('%'))})
                .toInt() > 0);
    // The other side of the same rule: no result may lie on a day after today.
    QCOMPARE(
        Db::scalar(QStringLiteral("select count(*) from kaoshichengji where kaoshishijian > ?"),
                   {QString(today + QStringLiteral(" 23:59:59"))})
            .toInt(),
        0);
}

void tst_demodatabase::attemptsAreWholeAndScored()
{
    const RecordsetPtr results = OpenRecordset(
        QStringLiteral("select * from kaoshichengji where shitimuluid<>'' order by id"));
    // Without this, an empty table would skip the loop and pass unchecked.
    QVERIFY(results->RecordCount() > 0);
    for (; !results->isEOF(); results->MoveNext()) {
        const QString id = results->Fields(QStringLiteral("id")).toString();
        const QString paper = results->Fields(QStringLiteral("shitimuluid")).toString();
        const RecordsetPtr rows = OpenRecordset(
            QStringLiteral("select * from kaoshijilu where kaoshiID=? order by paixu"), {id});
        // One answer row for each question of the paper, including questions that were left
        // unanswered.
        QCOMPARE(
            rows->RecordCount(),
            Db::scalar(QStringLiteral("select count(*) from shijuan where shitimuluid=?"), {paper})
                .toInt());
        const bool graded =
            results->Fields(QStringLiteral("shifoupingjuan")).toString() == QStringLiteral("是");
        double sum = 0;
        int answered = 0;
        for (; !rows->isEOF(); rows->MoveNext()) {
            std::array<QVariant, 6> correct, ticks;
            // Columns are numbered from 1 to 6, the arrays from 0 to 5. The ticks are added up
            // over the whole attempt, since an open question may have none.
            for (int i = 0; i < 6; ++i) {
                correct[size_t(i)] = rows->Fields(QStringLiteral("shifouzhengque%1").arg(i + 1));
                ticks[size_t(i)] = rows->Fields(QStringLiteral("xuanze%1").arg(i + 1));
                answered += ticks[size_t(i)].toInt();
            }
            // Scored again by the code of the exam itself, from the ticks, right choices and
            // points stored in the row, so the demo cannot carry marks that the exam would not
            // give.
            const double automatic =
                ExamAttempt::score(correct, ticks, rows->Fields(QStringLiteral("meigexuanzedefen")),
                                   rows->Fields(QStringLiteral("meigecuowujianfen")));
            const double stored = rows->Fields(QStringLiteral("zongdefen")).toDouble();
            const QString type =
                Db::scalar(QStringLiteral("select shitileixing from shiti where id=?"),
                           {rows->Fields(QStringLiteral("shitiid"))})
                    .toString();
            // Essay and fill-in questions are marked by a teacher. Only in a graded attempt may
            // their stored score differ from the automatic one; a choice question has to match it
            // in both cases.
            const bool open = type == QStringLiteral("问答题") || type == QStringLiteral("填空题");
            if (!graded || !open)
                QCOMPARE(stored, automatic);
            // No answer scores more than the question's full marks in the paper.
            const double fullMarks =
                Db::scalar(QStringLiteral("select zongdefen from shijuan where shitimuluid=? and "
                                          "shitiid=?"),
                           {paper, rows->Fields(QStringLiteral("shitiid"))})
                    .toDouble();
            QVERIFY2(automatic <= fullMarks,
                     qPrintable(rows->Fields(QStringLiteral("shitiid")).toString()));
            if (open)
                QVERIFY2(!rows->Fields(QStringLiteral("wendatidaan")).toString().isEmpty(),
                         qPrintable(id));
            // The stored score is added, not the automatic one, so a teacher's marks count towards
            // the result.
            sum += stored;
        }
        QVERIFY2(answered > 0, qPrintable(id));
        QCOMPARE(results->Fields(QStringLiteral("kaoshichengji")).toDouble(), sum);
    }
    // The loop starts from the attempts and cannot see answer rows whose attempt does not exist;
    // this looks from the other end.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu where kaoshiID not in "
                                       "(select id from kaoshichengji)"))
                 .toInt(),
             0);
}

void tst_demodatabase::questionsCarryPicturesFormulasAndSound()
{
    int withPicture = 0;
    const RecordsetPtr questions = OpenRecordset(QStringLiteral("select * from shiti order by id"));
    for (; !questions->isEOF(); questions->MoveNext()) {
        QTextDocument doc;
        QVERIFY(
            RtfReader::read(questions->Fields(QStringLiteral("shitineirong")).toByteArray(), &doc));
        QVERIFY(!doc.toPlainText().trimmed().isEmpty());
        bool picture = false;
        // An inline picture is a text fragment with an image format, so each fragment of each
        // block is looked at. A question with several pictures still counts once.
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                picture = picture || it.fragment().charFormat().isImageFormat();
        withPicture += picture ? 1 : 0;

        const QByteArray sound = questions->Fields(QStringLiteral("duomeiti")).toByteArray();
        // Must come after the picture count, or questions without sound would be left out of it.
        if (sound.isEmpty())
            continue;
        // Checks the plain 44-byte WAV header. The length at offset 4 leaves out the first 8 bytes
        // and the one at offset 40 the whole header: a file of 16044 bytes must say 16036 and
        // 16000.
        QVERIFY(sound.startsWith("RIFF"));
        QCOMPARE(sound.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(qFromLittleEndian<quint32>(sound.constData() + 4), quint32(sound.size() - 8));
        QCOMPARE(qFromLittleEndian<quint32>(sound.constData() + 40), quint32(sound.size() - 44));
        QVERIFY(sound.size() > 44 + 8000); // over half a second of 16-bit samples at 8 kHz
    }
    // The triangle, the circuit and two formulas.
    QCOMPARE(withPicture, 4);
}

void tst_demodatabase::suggestedStudentMaySitTheFirstPaper()
{
    // Checked apart from the admission, so that a missing suggestion is not mistaken for a student
    // who is turned away.
    QVERIFY(!m_outcome.freeStudent.isEmpty());
    ExamAttempt attempt;
    QCOMPARE(attempt.admit(m_outcome.freeStudent, m_outcome.firstPaper),
             ExamAttempt::Admission::Admitted);
}

void tst_demodatabase::refusesAnExistingFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("an empty file") << "exam.mdb" << QByteArray();
    QTest::newRow("a text file") << "exam.mdb" << QByteArray("the school's own notes\n");
    // The test knows this row by its tag and fills in the content itself. A tag changed only here
    // would turn it into a second empty file.
    QTest::newRow("a database") << "exam.mdb" << QByteArray(); // a copy of the demo database
    // What a database that was deleted alone leaves behind.
    QTest::newRow("a write-ahead log") << "exam.mdb-wal" << QByteArray("log pages");
    QTest::newRow("a rollback journal") << "exam.mdb-journal" << QByteArray("journal pages");
}

void tst_demodatabase::refusesAnExistingFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exam.mdb"));
    // make is asked for exam.mdb in each case, while the file in its way may be one of the
    // companions.
    const QString existing = dir.filePath(name);
    if (QByteArray(QTest::currentDataTag()) == "a database") {
        QVERIFY(QFile::copy(m_path, existing));
        QFile copied(existing);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        content = copied.readAll();
    } else {
        // Goes out of scope with this block, which closes it and writes the content to disk before
        // make looks.
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    Db::closeShared();
    const DemoSchool::Outcome outcome = DemoSchool::make(description(), path);
    // Reopened before the outcome is checked: a failed check leaves the function, and the
    // following tests would be without their database.
    QCOMPARE(Db::openShared(m_path), QString());
    QVERIFY2(outcome.error.contains(existing), qPrintable(outcome.error));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The old bytes must be untouched, and the listing shows that no new file came to stand beside
    // them.
    QCOMPARE(file.readAll(), content);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
}

void tst_demodatabase::refusesAFaultyDescription_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    const QByteArray head = "[学生]\n分班 = 初二 | 1班 | 2\n姓 = 王\n名 = 芳\n";
    QTest::newRow("unknown section") << QByteArray("[学校]\n名称 = 一中\n[食堂]\n") << "第3行";
    QTest::newRow("line without a key") << QByteArray("[学校]\n青山中学\n") << "第2行";
    QTest::newRow("score not a number")
        << head + "[试卷]\n参加 = 初二 | 1\n题 = 单选题 | 五 | 0 | 5 | 题 | *甲 | 乙\n"
        << "第7行";
    // Differs from a valid question only in the missing star before 甲, the mark of the right
    // choice.
    QTest::newRow("choice question without a right choice")
        << head + "[试卷]\n参加 = 初二 | 1\n题 = 单选题 | 5 | 0 | 5 | 题 | 甲 | 乙\n"
        << "第7行";
    QTest::newRow("more takers than the grade has")
        << head + "[试卷]\n参加 = 初二 | 3\n题 = 单选题 | 5 | 0 | 5 | 题 | *甲 | 乙\n"
        << "第5行";
    QTest::newRow("result of a student who does not exist")
        << head + "[成绩]\n成绩 = 3 | 竞赛 | 数学 | 县级 | 竞赛 | 教育局 | 一中 | 1 | 90 | "
                  "2026-10-18 |\n"
        << "第6行";
}

void tst_demodatabase::refusesAFaultyDescription()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exam.mdb"));
    Db::closeShared();
    const DemoSchool::Outcome outcome = DemoSchool::make(text, path);
    QCOMPARE(Db::openShared(m_path), QString());
    QVERIFY2(outcome.error.startsWith(expected), qPrintable(outcome.error));
    // A refused description leaves nothing behind, not even a partly filled database.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// QTextDocument needs the GUI application that this macro sets up, unlike a test that only runs
// queries.
QTEST_MAIN(tst_demodatabase)
#include "tst_demodatabase.moc"
