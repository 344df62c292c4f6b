// The logic beside the student windows: the photo rule, the query's
// statement, the bulk change's all-or-nothing write, and reading, checking
// and writing an imported roster.
#include "StudentTestSupport.h"
#include "TestDatabase.h"

#include "common/util/Clock.h"

#include "common/db/DbError.h"
#include "common/db/Recordset.h"
#include "examadmin/students/StudentImport.h"
#include "examadmin/students/StudentQuery.h"
#include "examadmin/students/StudentRecord.h"

#include <QStringEncoder>
#include <QTemporaryDir>

#include <xlsxwriter.h>

using namespace StudentTest;

// Runs the student logic against a real TestDatabase that init() builds before each test and data
// row and cleanup() drops again, so rows written by one case never reach the next. Query tests
// turn a StudentCriteria into a filter through StudentQuery::build, then compare its SQL and bound
// values, or the ids it finds. Import tests send raw file bytes to StudentImport::check, look at
// the Preview it returns, and pass its accepted rows to StudentImport::write; count() and
// studentValue() then read back what was stored. StudentCriteria is declared as a metatype because
// the data tables carry their cells as QVariants.
Q_DECLARE_METATYPE(StudentCriteria)

namespace {

// Decodes the literals as UTF-8, so Chinese text works as well as column names, and gives a real
// QStringList that QCOMPARE can set against one.
QStringList sl(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

// One inner list stands for one CSV record. csvRecords() fetches a local variable of the same
// name, which hides this helper there; only the data method calls it.
QList<QStringList> records(std::initializer_list<std::initializer_list<const char*>> rows)
{
    QList<QStringList> out;
    for (const auto& r : rows)
        out << sl(r);
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test
// itself but fills the table for the slot of the same name without the ending, so the two must be
// renamed together.
class tst_studentlogic : public QObject
{
    Q_OBJECT

private slots:
    // Called before every data row too, not just once per test method, so a table-driven test also
    // starts each row without the students of the row before.
    void init() { m_db = std::make_unique<TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void photoNameRule_data();
    void photoNameRule();
    void photoContentProblems();

    void queryStatement_data();
    void queryStatement();
    void queryFindsWhatItSays_data();
    void queryFindsWhatItSays();

    void bulkChangeWritesEveryRow();
    void bulkChangeWritesNoneWhenOneRowChangedElsewhere();

    void csvRecords_data();
    void csvRecords();
    void datesRead_data();
    void datesRead();
    void gbkAndUtf8GiveTheSameRows();
    void importedStudentsGetTheEditorsDefaults_data();
    void importedStudentsGetTheEditorsDefaults();
    void checkRefusesWithReasons();
    void writeAddsRowsAndListValues();
    void writeIsAllOrNothing();
    void workbookRoster_data();
    void workbookRoster();
    void damagedWorkbookIsRefused();
    void headerWithoutStudentNumberIsRefused();

private:
    // Owned by the fixture and alive only between init() and cleanup(). Its folder also holds the
    // picture files that the photo test writes.
    std::unique_ptr<TestDatabase> m_db;
};

// The two answers come from different parts of the path: acceptance looks for a listed ending
// anywhere in it, while the type is what follows the first dot of the file name alone. That is why
// a row can be accepted with a type that is not on the list.
void tst_studentlogic::photoNameRule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("type");
    // Case is ignored for acceptance, but the type keeps its letters as typed: "JPG" stays "JPG"
    // and is not lowered.
    QTest::newRow("JPG in capitals") << "/home/t/ZHANG.JPG" << true << "JPG";
    QTest::newRow("jpeg") << "/p/a.jpeg" << true << "jpeg";
    QTest::newRow("bmp") << "/p/a.bmp" << true << "bmp";
    QTest::newRow("gif") << "/p/a.gif" << true << "gif";
    QTest::newRow("emf") << "/p/a.emf" << true << "emf";
    QTest::newRow("text file") << "/p/notes.txt" << false << "txt";
    QTest::newRow("png is not on the list") << "/p/a.png" << false << "png";
    // The folder's ".gif" is enough to accept the path, yet the type is read from "photo.txt" and
    // is "txt".
    QTest::newRow(".gif in a folder name") << "/p/old.gif/photo.txt" << true << "txt";
    QTest::newRow("two dots: after the first") << "/p/li.si.jpg" << true << "si.jpg";
    // Accepted through ".bmp" in the folder name; the file name has no dot, so its type is the
    // empty string.
    QTest::newRow("no dot") << "/p/x.bmp.d/photo" << true << "";
}

void tst_studentlogic::photoNameRule()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    QFETCH(QString, type);
    QCOMPARE(StudentPhoto::isAcceptedName(path), accepted);
    QCOMPARE(StudentPhoto::typeOf(path), type);
}

// An empty string from problemWith() means the picture can be used; anything else is the message
// for the user. The three files written here share the ending .jpg, so the different answers come
// from their contents and not from the name rule.
void tst_studentlogic::photoContentProblems()
{
    const QString dir = m_db->folder();
    const QString good = writeFile(dir + QStringLiteral("/a.jpg"), pictureBytes("JPG"));
    const QString text = writeFile(dir + QStringLiteral("/b.jpg"), "not a picture at all");
    const QString empty = writeFile(dir + QStringLiteral("/c.jpg"), QByteArray());
    QVERIFY(StudentPhoto::problemWith(good).isEmpty());
    QVERIFY(StudentPhoto::problemWith(text).contains(QStringLiteral("不是可以显示的图片")));
    QVERIFY(StudentPhoto::problemWith(empty).contains(QStringLiteral("空文件")));
    QVERIFY(StudentPhoto::problemWith(dir + QStringLiteral("/gone.jpg"))
                .contains(QStringLiteral("已不存在")));
    // read() works on bytes without a name and reports failure by a null result. PNG bytes are
    // read here although photoNameRule refuses the name "a.png": the list of names and the formats
    // that can be decoded are separate matters.
    QVERIFY(StudentPhoto::read("garbage").isNull());
    QVERIFY(!StudentPhoto::read(pictureBytes("PNG")).isNull());
}

// Each criterion has a flag that switches its condition on and a text that supplies the value. The
// expected values stand in the order of the question marks, since they are bound by position.
void tst_studentlogic::queryStatement_data()
{
    QTest::addColumn<StudentCriteria>("criteria");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    StudentCriteria name;
    name.name = true;
    // The blanks around the name are trimmed before the wildcards are added, so " 王 " is bound as
    // "%王%".
    name.myname = QStringLiteral(" 王 ");
    QTest::newRow("name 王")
        << name << "select * from student where lower(name) LIKE lower(?) ESCAPE '\\' order by id"
        << QVariantList{QStringLiteral("%王%")};
    StudentCriteria all;
    // With all six flags set, grade and class are compared with "=" and bound as they are, while
    // the other four use LIKE and get a percent sign at both ends.
    all.xuehao = all.name = all.nianji = all.banji = all.ruxueshijian = all.dangqianzhuangtai =
        true;
    all.id = QStringLiteral("2025");
    all.myname = QStringLiteral("李");
    all.nianjiText = QStringLiteral("初一");
    all.banjiText = QStringLiteral("1班");
    all.ruxueshijianText = QStringLiteral("2025");
    all.dangqianzhuangtaiText = QStringLiteral("在校");
    QTest::newRow("all six, grade and class exact")
        << all
        << "select * from student where lower(id) LIKE lower(?) ESCAPE '\\' and lower(name) LIKE "
           "lower(?) ESCAPE '\\' and "
           "nianji = ? and banji = ? and lower(ruxueshijian) LIKE lower(?) ESCAPE '\\' and "
           "lower(dangqianzhuangtai) "
           "LIKE lower(?) ESCAPE '\\' order by id"
        << QVariantList{QStringLiteral("%2025%"), QStringLiteral("%李%"),
                        QStringLiteral("初一"),   QStringLiteral("1班"),
                        QStringLiteral("%2025%"), QStringLiteral("%在校%")};
    StudentCriteria wild;
    wild.xuehao = true;
    // The typed "%" and "_" each get a backslash, and the outer percent signs stay as wildcards:
    // 10%_ is bound as %10\%\_%. The ESCAPE clause in the statement is what gives the backslash
    // that meaning; one without the other would match the wrong rows.
    wild.id = QStringLiteral("10%_");
    QTest::newRow("wildcards typed are matched as themselves")
        << wild << "select * from student where lower(id) LIKE lower(?) ESCAPE '\\' order by id"
        << QVariantList{QStringLiteral("%10\\%\\_%")};
}

void tst_studentlogic::queryStatement()
{
    QFETCH(StudentCriteria, criteria);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    const SqlFilter f = StudentQuery::build(criteria);
    QCOMPARE(f.sql(), sql);
    QCOMPARE(f.values(), values);
    // Criteria with no flag set give an empty filter, which callers can tell apart from a query
    // through isEmpty().
    QVERIFY(StudentQuery::build(StudentCriteria()).isEmpty());
}

// The expected ids refer to the four students that queryFindsWhatItSays() adds, so a change to
// those students must be carried over here.
void tst_studentlogic::queryFindsWhatItSays_data()
{
    QTest::addColumn<StudentCriteria>("criteria");
    QTest::addColumn<QStringList>("found");
    StudentCriteria quote;
    quote.name = true;
    quote.myname = QStringLiteral("O'Neil");
    QTest::newRow("a quote in a name") << quote << QStringList{QStringLiteral("S3")};
    // S1 is in "初一" and S2 in "初一二". A contains-match would find both; equality finds S1 alone.
    StudentCriteria grade;
    grade.nianji = true;
    grade.nianjiText = QStringLiteral("初一");
    QTest::newRow("grade is exact, not contains") << grade << QStringList{QStringLiteral("S1")};
    StudentCriteria percent;
    percent.name = true;
    // Escaped, the value becomes %\%%, which needs a real percent sign in the name, as in S4's
    // "百分之100%". Unescaped, it would match every student.
    percent.myname = QStringLiteral("%");
    QTest::newRow("a percent sign finds only a percent sign")
        << percent << QStringList{QStringLiteral("S4")};
    // The entry date is matched as text: "2024" is found inside S2's "2024-09-01 00:00:00".
    StudentCriteria year;
    year.ruxueshijian = true;
    year.ruxueshijianText = QStringLiteral("2024");
    QTest::newRow("year of entry") << year << QStringList{QStringLiteral("S2")};
}

void tst_studentlogic::queryFindsWhatItSays()
{
    QFETCH(StudentCriteria, criteria);
    QFETCH(QStringList, found);
    addStudent(QStringLiteral("S1"), QStringLiteral("王一"), QStringLiteral("初一"));
    addStudent(QStringLiteral("S2"), QStringLiteral("王二"), QStringLiteral("初一二"), QString(),
               QString(), QStringLiteral("2024-09-01 00:00:00"));
    addStudent(QStringLiteral("S3"), QStringLiteral("O'Neil"));
    addStudent(QStringLiteral("S4"), QStringLiteral("百分之100%"));
    RecordsetPtr rs = StudentQuery::build(criteria).open();
    // The lists are compared in order as well as in content; the statement's "order by id" makes
    // that order dependable.
    QStringList ids;
    for (int r = 0; r < rs->RecordCount(); ++r)
        ids << rs->valueAt(r, rs->columnIndex(QStringLiteral("id"))).toString();
    QCOMPARE(ids, found);
}

// The filter picks thirty first-grade students, and C00 in another grade shows that the change
// stays within the opened set.
void tst_studentlogic::bulkChangeWritesEveryRow()
{
    // The number is padded to two digits, giving B00 to B29, so sorting by id as text matches
    // counting order and row 29 of the set is B29.
    for (int i = 0; i < 30; ++i)
        addStudent(QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("学生"),
                   QStringLiteral("初一"));
    addStudent(QStringLiteral("C00"), QStringLiteral("别班"), QStringLiteral("初三"));
    StudentCriteria c;
    c.nianji = true;
    c.nianjiText = QStringLiteral("初一");
    RecordsetPtr rs = StudentQuery::build(c).open();
    QCOMPARE(rs->RecordCount(), 30);
    // The changed rows no longer meet the condition the set was opened with, but they stay in it:
    // row 29 can still be read below, now with the new grade.
    StudentBulkChange::apply(*rs, QStringLiteral("nianji"), QStringLiteral("初二"));
    QCOMPARE(count(QStringLiteral("student where nianji = ?"), {QStringLiteral("初二")}), 30);
    QCOMPARE(studentValue(QStringLiteral("C00"), QStringLiteral("nianji")).toString(),
             QStringLiteral("初三"));
    // The set shows the new values too.
    QCOMPARE(rs->valueAt(29, rs->columnIndex(QStringLiteral("nianji"))).toString(),
             QStringLiteral("初二"));
}

// The set is opened first, then one of its rows is altered behind its back. The column altered is
// not the one the bulk change writes, so a difference in any other column read can be enough to
// make the write fail.
void tst_studentlogic::bulkChangeWritesNoneWhenOneRowChangedElsewhere()
{
    for (int i = 0; i < 10; ++i)
        addStudent(QStringLiteral("B%1").arg(i), QStringLiteral("学生"), QStringLiteral("初一"));
    StudentCriteria c;
    c.nianji = true;
    c.nianjiText = QStringLiteral("初一");
    RecordsetPtr rs = StudentQuery::build(c).open();
    // Another teacher changes the last student's telephone meanwhile.
    Db::exec(QStringLiteral("update student set lianxidianhua = ? where id = ?"),
             {QStringLiteral("555"), QStringLiteral("B9")});
    // B9 sorts last, so nine unchanged rows stand before it in the set. The count of 0 afterwards
    // shows that none of those kept the new class when B9 failed.
    QVERIFY_THROWS_EXCEPTION(
        DbError, StudentBulkChange::apply(*rs, QStringLiteral("banji"), QStringLiteral("2班")));
    QCOMPARE(count(QStringLiteral("student where banji = ?"), {QStringLiteral("2班")}), 0);
}

// Expected results are raw records, header included; the parser gives no meaning to the first
// line.
void tst_studentlogic::csvRecords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::newRow("plain, CRLF") << "a,b\r\n1,2\r\n" << records({{"a", "b"}, {"1", "2"}});
    // Inside quotes a comma is text and two quotes stand for one: "say ""hi""" becomes say "hi".
    QTest::newRow("quoted comma and quote") << "a,b\n\"x,y\",\"say \"\"hi\"\"\"\n"
                                            << records({{"a", "b"}, {"x,y", "say \"hi\""}});
    QTest::newRow("line break in quotes") << "a\n\"1\n2\"\n" << records({{"a"}, {"1\n2"}});
    // A line holding nothing but a comma counts as blank and is dropped like an empty one. The
    // last record is kept although no newline ends it.
    QTest::newRow("blank lines skipped, no final newline")
        << "a,b\n\n,\n3,4" << records({{"a", "b"}, {"3", "4"}});
    // An empty field is kept when its record has other content, so "1," gives two fields and the
    // columns stay aligned with the header.
    QTest::newRow("empty last field") << "a,b\n1,\n" << records({{"a", "b"}, {"1", ""}});
}

void tst_studentlogic::csvRecords()
{
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, records);
    QCOMPARE(StudentImport::parseCsv(text), records);
}

// An invalid QDateTime is the answer for text that is no date. Text without a time means midnight.
void tst_studentlogic::datesRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("date");
    const QDateTime d(QDate(2008, 9, 1), QTime(0, 0));
    QTest::newRow("iso") << "2008-09-01" << d;
    QTest::newRow("slashes, short") << "2008/9/1" << d;
    QTest::newRow("dots") << "2008.9.1" << d;
    QTest::newRow("compact") << "20080901" << d;
    QTest::newRow("chinese") << "2008年9月1日" << d;
    QTest::newRow("with time") << "2008-09-01 07:30" << QDateTime(QDate(2008, 9, 1), QTime(7, 30));
    // A day that the calendar lacks is refused, not carried over into March.
    QTest::newRow("no such day") << "2008-02-30" << QDateTime();
    QTest::newRow("words") << "九月一日" << QDateTime();
    // Only year-first order is read here, so this text gives no date at all instead of a guess
    // between day and month.
    QTest::newRow("day first") << "01/09/2008" << QDateTime();
}

// Two invalid QDateTime values compare equal in Qt, so the rows that expect a refusal need no
// check of their own.
void tst_studentlogic::datesRead()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, date);
    QCOMPARE(StudentImport::readDate(text), date);
}

// The same roster is checked in three byte forms. It also carries a heading with a trailing
// full-width colon, a quoted comma in a name, an empty native place and two ways of writing a
// date.
void tst_studentlogic::gbkAndUtf8GiveTheSameRows()
{
    const QString csv = QStringLiteral("学号,姓名：,年级,籍贯,生日\n"
                                       "2025001,张三,初一,湖南长沙,2012-03-04\n"
                                       "2025002,\"欧阳,娜娜\",初一,,2012/5/6\n");
    QStringEncoder gbk("GB18030");
    // encode() returns a temporary that does its work on conversion, so it is stored as a
    // QByteArray here. GB18030 contains GBK, and the preview names the encoding "GBK".
    const QByteArray gbkBytes = gbk.encode(csv);
    const StudentImport::Preview fromUtf8 = StudentImport::check(csv.toUtf8());
    const StudentImport::Preview fromGbk = StudentImport::check(gbkBytes);
    // The byte order mark has to be dropped before the headings are read; left in, it would become
    // part of the first one, the student number.
    const StudentImport::Preview withBom =
        StudentImport::check(QByteArray("\xEF\xBB\xBF") + csv.toUtf8());
    QCOMPARE(fromUtf8.encoding, QStringLiteral("UTF-8"));
    QCOMPARE(fromGbk.encoding, QStringLiteral("GBK"));
    // The file's columns, then those the editor's defaults fill.
    QCOMPARE(fromUtf8.columns, sl({"id", "name", "nianji", "jiguan", "shengri", "dangqianzhuangtai",
                                   "ruxueshijian"}));
    QCOMPARE(fromUtf8.accepted.size(), 2);
    for (const StudentImport::Preview* p : {&fromGbk, &withBom}) {
        QCOMPARE(p->columns, fromUtf8.columns);
        // A failed QCOMPARE leaves the test at once, so the sizes are compared before the loop
        // indexes both lists with the same i.
        QCOMPARE(p->accepted.size(), fromUtf8.accepted.size());
        for (int i = 0; i < p->accepted.size(); ++i)
            QCOMPARE(p->accepted.at(i).values, fromUtf8.accepted.at(i).values);
    }
    // One preview is enough for this check, since the loop above has shown all three to hold equal
    // values.
    QCOMPARE(fromGbk.accepted.at(1).values.value(QStringLiteral("name")).toString(),
             QStringLiteral("欧阳,娜娜"));
}

// The default entry date is the latest 1 September that is not after today: 1 March 2027 goes back
// to 2026-09-01, while 1 September 2026 is its own start.
void tst_studentlogic::importedStudentsGetTheEditorsDefaults_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("entry");
    QTest::newRow("autumn term") << QDate(2026, 12, 14) << QDate(2026, 9, 1);
    QTest::newRow("spring term") << QDate(2027, 3, 1) << QDate(2026, 9, 1);
    QTest::newRow("first day") << QDate(2026, 9, 1) << QDate(2026, 9, 1);
}

void tst_studentlogic::importedStudentsGetTheEditorsDefaults()
{
    QFETCH(QDate, today);
    QFETCH(QDate, entry);
    // The time is fixed before check() runs, because the default entry date is already worked out
    // in the preview and not left to write().
    Clock::setFixedTime(QDateTime(today, QTime(9, 0)));
    const StudentImport::Preview plain =
        StudentImport::check(QStringLiteral("学号,姓名\nD1,甲\n").toUtf8());
    QCOMPARE(plain.accepted.size(), 1);
    const QVariantHash values = plain.accepted.first().values;
    QCOMPARE(values.value(QStringLiteral("dangqianzhuangtai")).toString(), QStringLiteral("在读"));
    QCOMPARE(values.value(QStringLiteral("ruxueshijian")).toDateTime(),
             QDateTime(entry, QTime(0, 0)));
    QVERIFY(StudentImport::write(plain.accepted));
    QCOMPARE(studentValue(QStringLiteral("D1"), QStringLiteral("dangqianzhuangtai")).toString(),
             QStringLiteral("在读"));
    // The date comes back from the database as text with a time part, for example "2026-09-01
    // 00:00:00".
    QCOMPARE(studentValue(QStringLiteral("D1"), QStringLiteral("ruxueshijian")).toString(),
             entry.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));

    // What the file gives is kept.
    const StudentImport::Preview given = StudentImport::check(
        QStringLiteral("学号,当前状态,入学时间\nD2,休学,2024-09-01\n").toUtf8());
    // Columns present in the file are not appended a second time and keep the file's order. The
    // roster has no name column and is still accepted.
    QCOMPARE(given.columns, sl({"id", "dangqianzhuangtai", "ruxueshijian"}));
    QCOMPARE(given.accepted.first().values.value(QStringLiteral("dangqianzhuangtai")).toString(),
             QStringLiteral("休学"));
    QCOMPARE(given.accepted.first().values.value(QStringLiteral("ruxueshijian")).toDate(),
             QDate(2024, 9, 1));
    // The fixed time is a static setting that outlasts this test, so it is given back at the end.
    Clock::useRealClock();
}

// Covers every outcome a row can have here. Of six data rows two are accepted and four refused,
// each with its own reason, and one bad row does not stop the others.
void tst_studentlogic::checkRefusesWithReasons()
{
    addStudent(QStringLiteral("OLD1"), QStringLiteral("老生"));
    const QString csv = QStringLiteral("学号ID：,姓名,入学时间,备注,随便一列\n"
                                       "N1,甲,2025-09-01,,x\n"
                                       ",乙,2025-09-01,,\n"
                                       "N1,丙,2025-09-01,,\n"
                                       "OLD1,丁,2025-09-01,,\n"
                                       "N2,戊,九月,,\n"
                                       " N3 ,己,,\"多行\n备注\",\n");
    const StudentImport::Preview p = StudentImport::check(csv.toUtf8());
    QVERIFY(p.problem.isEmpty());
    // A heading that is not recognised is reported, but the file is still read and p.problem stays
    // empty.
    QCOMPARE(p.unknownHeadings, QStringList{QStringLiteral("随便一列")});
    QStringList accepted;
    for (const auto& r : p.accepted)
        accepted << r.values.value(QStringLiteral("id")).toString();
    QCOMPARE(accepted, sl({"N1", "N3"}));
    QCOMPARE(p.accepted.at(1).values.value(QStringLiteral("beizhu")).toString(),
             QStringLiteral("多行\n备注"));
    // The file has an entry date column, so an empty cell in it stays null; the default date is
    // not put in its place.
    QVERIFY(p.accepted.at(1).values.value(QStringLiteral("ruxueshijian")).isNull());
    QCOMPARE(p.refused.size(), 4);
    QCOMPARE(p.refused.at(0).line, 3);
    QCOMPARE(p.refused.at(0).reason, QStringLiteral("没有学号"));
    // Of two rows with the same number the first is kept, and the message names the line it stands
    // on.
    QCOMPARE(p.refused.at(1).reason, QStringLiteral("学号 N1 与第 2 行重复"));
    QCOMPARE(p.refused.at(2).reason, QStringLiteral("学号 OLD1 已经存在"));
    QCOMPARE(p.refused.at(3).reason, QStringLiteral("入学时间“九月”不是日期"));
}

// Follows two good rows through to the tables, including the lists of grades, classes and native
// places that gain values the roster brings with it.
void tst_studentlogic::writeAddsRowsAndListValues()
{
    // The grade is put in its list beforehand, so that the count of 1 at the end shows a known
    // value being left alone.
    addListRow(QStringLiteral("nianji"), QStringLiteral("nianjimingcheng"), QStringLiteral("初一"));
    // "85.5分" is stored as the number 85.5. The second " 云南 " is trimmed and so counts as the same
    // native place as the first.
    const QString csv = QStringLiteral("学号,姓名,年级,班级,籍贯,入学时间,毕业论文成绩\n"
                                       "W1,甲,初一,新1班,云南,2025-09-01,85.5分\n"
                                       "W2,乙,初一,新1班, 云南 ,2025-09-01,\n");
    const StudentImport::Preview p = StudentImport::check(csv.toUtf8());
    QCOMPARE(p.accepted.size(), 2);
    int calls = 0;
    // The callback hears of progress and decides whether to go on: true continues, false stops the
    // write. The check below asks for at least two calls and leaves the exact number open.
    QVERIFY(StudentImport::write(p.accepted, [&calls](int, int) {
        ++calls;
        return true;
    }));
    QVERIFY(calls >= 2);
    QCOMPARE(count(QStringLiteral("student")), 2);
    QCOMPARE(studentValue(QStringLiteral("W1"), QStringLiteral("ruxueshijian")).toString(),
             QStringLiteral("2025-09-01 00:00:00"));
    QCOMPARE(studentValue(QStringLiteral("W1"), QStringLiteral("biyelunwenchengji")).toDouble(),
             85.5);
    QCOMPARE(studentValue(QStringLiteral("W1"), QStringLiteral("picturename")).toString(),
             QString());
    // The new class and native place are each added once; the known grade is not added again.
    QCOMPARE(count(QStringLiteral("banji where banjimingcheng = ?"), {QStringLiteral("新1班")}), 1);
    QCOMPARE(count(QStringLiteral("jiguan where jiguanmingcheng = ?"), {QStringLiteral("云南")}),
             1);
    QCOMPARE(count(QStringLiteral("nianji")), 1);
}

void tst_studentlogic::writeIsAllOrNothing()
{
    QString csv = QStringLiteral("学号,姓名,班级\n");
    // arg() replaces both places marked %1, so i = 42 gives "T42,学生42,新班". The numbers run from T0
    // to T49.
    for (int i = 0; i < 50; ++i)
        csv += QStringLiteral("T%1,学生%1,新班\n").arg(i);
    // The check must come before T42 is added: at this moment all fifty numbers are free, and the
    // clash can only show itself during the write.
    const StudentImport::Preview p = StudentImport::check(csv.toUtf8());
    QCOMPARE(p.accepted.size(), 50);
    // Another teacher enters one of the students between the preview and the write.
    addStudent(QStringLiteral("T42"), QStringLiteral("抢先"));
    // A clash is thrown as a DbError. The one student left is the T42 entered by hand, and the
    // empty class list shows that "新班" was undone together with the rows.
    QVERIFY_THROWS_EXCEPTION(DbError, StudentImport::write(p.accepted));
    QCOMPARE(count(QStringLiteral("student")), 1);
    QCOMPARE(count(QStringLiteral("banji")), 0);
    // Stopping half-way writes nothing either.
    Db::exec(QStringLiteral("delete from student"));
    // The callback agrees while nothing is done and refuses at the first later call. A stop asked
    // for this way returns false and does not throw, unlike the clash above.
    QVERIFY(!StudentImport::write(p.accepted, [](int done, int) { return done == 0; }));
    QCOMPARE(count(QStringLiteral("student")), 0);
}

// Without a student number column the whole file is refused through p.problem and no row is
// accepted. Empty input gets a message of its own.
void tst_studentlogic::headerWithoutStudentNumberIsRefused()
{
    const StudentImport::Preview p =
        StudentImport::check(QStringLiteral("姓名,年级\n甲,初一\n").toUtf8());
    QVERIFY(p.problem.contains(QStringLiteral("学号")));
    QVERIFY(p.accepted.isEmpty());
    QVERIFY(StudentImport::check(QByteArray()).problem.contains(QStringLiteral("没有数据")));
}

void tst_studentlogic::workbookRoster_data()
{
    QTest::addColumn<bool>("oneBadRow");
    QTest::newRow("all rows good") << false;
    QTest::newRow("one row with a word for a date") << true;
}

void tst_studentlogic::workbookRoster()
{
    QFETCH(bool, oneBadRow);
    // The office's workbook: student numbers as text with leading zeros,
    // dates as dates, a score as a number, and a second sheet that is not read.
    QTemporaryDir dir;
    // The workbook library takes a path as bytes, so the name is encoded for the file system here
    // and decoded again when the file is read back.
    const QByteArray path = QFile::encodeName(dir.path() + QStringLiteral("/roster.xlsx"));
    lxw_workbook* book = workbook_new(path.constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "名单");
    lxw_worksheet* other = workbook_add_worksheet(book, "说明");
    lxw_format* date = workbook_add_format(book);
    // A date cell holds a plain number, and its format is what marks it as a date. This one has
    // Chinese text in quotes between the parts, which the reader must still recognise.
    format_set_num_format(date, "yyyy\"年\"m\"月\"d\"日\"");
    const char* headings[] = {"学号", "姓名", "入学时间", "生日", "毕业论文成绩"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), headings[c], nullptr);
    const char* ids[] = {"0015005", "0015006", "0015007"};
    const char* names[] = {"张三", "李四", "王五"};
    for (int r = 0; r < 3; ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        // Written as text, because a number cell would lose the leading zeros of "0015005".
        worksheet_write_string(sheet, row, 0, ids[r], nullptr);
        worksheet_write_string(sheet, row, 1, names[r], nullptr);
        lxw_datetime entry = {2025, 9, 1, 0, 0, 0};
        // Only the middle student, 0015006, gets words in the date column, so the rows on both
        // sides show that reading goes on after a refusal.
        if (oneBadRow && r == 1)
            worksheet_write_string(sheet, row, 2, "明年九月", nullptr);
        else
            worksheet_write_datetime(sheet, row, 2, &entry, date);
        // The day grows with the row: 4, 5 and 6 March. The last check of the birthday relies on
        // this, as 0015007 has r = 2 and so the 6th.
        lxw_datetime born = {2012, 3, 4 + r, 0, 0, 0};
        worksheet_write_datetime(sheet, row, 3, &born, date);
        worksheet_write_number(sheet, row, 4, 85.5 + r, nullptr);
    }
    // The second sheet has a valid heading and number of its own; were it read, 9999999 would turn
    // up among the accepted ids.
    worksheet_write_string(other, 0, 0, "学号", nullptr);
    worksheet_write_string(other, 1, 0, "9999999", nullptr);
    // The file is written only at this call, which also frees the workbook, so the sheets and
    // formats must not be used afterwards.
    QCOMPARE(int(workbook_close(book)), int(LXW_NO_ERROR));

    QFile file(QString::fromLocal8Bit(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const StudentImport::Preview p = StudentImport::check(file.readAll());
    QVERIFY2(p.problem.isEmpty(), qPrintable(p.problem));
    QCOMPARE(p.encoding, QStringLiteral("Excel 工作簿"));
    QStringList accepted;
    for (const auto& r : p.accepted)
        accepted << r.values.value(QStringLiteral("id")).toString();
    QCOMPARE(accepted,
             oneBadRow ? sl({"0015005", "0015007"}) : sl({"0015005", "0015006", "0015007"}));
    QCOMPARE(p.refused.size(), oneBadRow ? 1 : 0);
    if (oneBadRow) {
        QCOMPARE(p.refused.first().line, 3);
        QCOMPARE(p.refused.first().reason, QStringLiteral("入学时间“明年九月”不是日期"));
    }
    // 0015005 comes first with or without the bad row, so these checks hold for both data rows.
    const QVariantHash first = p.accepted.first().values;
    QCOMPARE(first.value(QStringLiteral("ruxueshijian")).toDateTime(),
             QDateTime(QDate(2025, 9, 1), QTime(0, 0)));
    QCOMPARE(first.value(QStringLiteral("shengri")).toDate(), QDate(2012, 3, 4));
    QCOMPARE(first.value(QStringLiteral("biyelunwenchengji")).toDouble(), 85.5);

    // The same all-or-nothing write as a CSV file's.
    QVERIFY(StudentImport::write(p.accepted));
    QCOMPARE(count(QStringLiteral("student")), int(p.accepted.size()));
    QCOMPARE(studentValue(QStringLiteral("0015007"), QStringLiteral("shengri")).toString(),
             QStringLiteral("2012-03-06 00:00:00"));
    QCOMPARE(studentValue(QStringLiteral("0015005"), QStringLiteral("name")).toString(),
             QStringLiteral("张三"));
}

// Damage is reported through p.problem, without an exception and without rows on either list.
void tst_studentlogic::damagedWorkbookIsRefused()
{
    // A zip file that is no workbook, and a workbook cut short.
    for (const QByteArray& bytes : {QByteArray("PK\x03\x04 not really a zip"),
                                    QByteArray(QByteArray("PK\x03\x04") + QByteArray(500, 'x'))}) {
        // Both inputs start with the zip signature, so they are taken for a workbook and not read
        // as CSV text.
        const StudentImport::Preview p = StudentImport::check(bytes);
        QVERIFY2(p.problem.contains(QStringLiteral("不是 Excel 工作簿")), qPrintable(p.problem));
        QVERIFY(p.accepted.isEmpty() && p.refused.isEmpty());
    }
}

// The class is declared in this source file, so the moc output has to be included after it for
// Q_OBJECT to link.
QTEST_MAIN(tst_studentlogic)
#include "tst_studentlogic.moc"
