/*
 * Builds the database of a demo school from its description. make() parses the text, moves the
 * dates so that the last exam does not lie before today, and has a Maker fill a database under a
 * temporary name, which is renamed once it is complete. Maker::run() enters lists, teachers and
 * students first, then papers with their questions, then attempts, results, comments and rewards,
 * since later rows use ids of earlier ones. All steps share the one open database and the demo
 * clock, which make() sets back to real time when it is done.
 */
#include "tools/demo/DemoSchool.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/Recordset.h"
#include "common/db/Settings.h"
#include "common/rtf/RtfWriter.h"
#include "common/util/Clock.h"
#include "common/util/NewId.h"
#include "common/util/PasswordHash.h"
#include "examdesk/ExamAttempt.h"
#include "tools/demo/DemoDescription.h"
#include "tools/demo/DemoMedia.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <utility>
#include <vector>

namespace DemoSchool {
namespace {

using DemoDescription::Paper;
using DemoDescription::Question;
using DemoDescription::School;
using Values = std::vector<std::pair<const char*, QVariant>>;

// Adds one row through the empty set of its table, as the windows add rows;
// gives the row's id. The clock is the demo's: each row is entered a second
// after the one before, so that ids (which begin with the time) and the
// lists ordered by them follow the description.
QString addRow(const char* table, const Values& values)
{
    // Must come before NewId(), which is to see the new time.
    Clock::advance(1);
    const RecordsetPtr rows =
        OpenRecordset(QStringLiteral("select * from ") + QString::fromLatin1(table) +
                      QStringLiteral(" where id='0'"));
    rows->AddNew();
    rows->setField(QStringLiteral("id"), NewId());
    for (const auto& [column, value] : values)
        rows->setField(QString::fromLatin1(column), value);
    rows->Update();
    return rows->Fields(QStringLiteral("id")).toString();
}

// The rows keep the order of the list, as addRow() enters each a second later than the last. An
// empty list adds nothing.
void addList(const char* table, const char* nameColumn, const QStringList& names)
{
    for (const QString& name : names)
        addRow(table, {{nameColumn, name}});
}

// A rich-text document of a text, followed by pictures, as RTF bytes.
QByteArray richText(const QString& text, const QList<QImage>& pictures = {})
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    // One readable face for Chinese and Latin text alike, as a teacher would
    // set it in the question editor.
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Noto Sans CJK SC")});
    format.setFontPointSize(12);
    cursor.insertText(text, format);
    for (int i = 0; i < pictures.size(); ++i) {
        // DemoMedia::figure() gives a null image for a name it does not know; such a picture is
        // left out without leaving an empty paragraph.
        if (pictures.at(i).isNull())
            continue;
        cursor.insertBlock();
        const QUrl name(QStringLiteral("picture%1.png").arg(i));
        // The writer is handed nothing but the document, so the image itself has to be in it,
        // under the same name that the image format refers to. The index in the name keeps several
        // pictures of one text apart.
        doc.addResource(QTextDocument::ImageResource, name, pictures.at(i));
        QTextImageFormat picture;
        picture.setName(name.toString());
        picture.setWidth(pictures.at(i).width());
        picture.setHeight(pictures.at(i).height());
        cursor.insertImage(picture);
    }
    return RtfWriter::write(&doc);
}

// What later steps need to know of a student, kept in memory so that they need not read the
// student table again.
struct Student
{
    QString id, name, grade, className;
};

// Fills the shared database, which must already be open, with one school. It is made for a single
// run(): the list of students and the counts grow as it goes and are not reset.
class Maker
{
public:
    explicit Maker(const School& school) : m_school(school) {}
    Outcome run();

private:
    void addReferenceLists();
    void addTeachers();
    void addStudents();
    void addMaterial(const QString& subject, const QString& description, const QImage& picture);
    QString addPaper(const Paper& paper);
    void addQuestion(const Paper& paper, const QString& paperId, const Question& q, int number);
    void sitPaper(const Paper& paper, int paperIndex, const QString& paperId);
    void grade(const Paper& paper, const QString& attemptId, const QList<double>& openScores);
    void addHandResults();
    void addCommentsAndRewards();
    QList<int> takersOf(const Paper& paper) const;

    // A reference, not a copy: the school has to outlive the Maker.
    const School& m_school;
    // In the order of creation, so student number n of the description stands at index n - 1.
    // addStudents() fills it, and what refers to students must run after that.
    QList<Student> m_students;
    Outcome m_outcome;
};

// The order of the steps matters: attempts need both students and papers, and results, comments
// and rewards look students up by their number.
Outcome Maker::run()
{
    // The school's lists and people were entered at the start of the school year.
    Clock::setFixedTime(QDateTime(QDate(2026, 9, 1), QTime(8, 0)));
    Settings::setValue(Settings::Key::SchoolName, m_school.name);
    addReferenceLists();
    addTeachers();
    addStudents();
    // Runs parallel to m_school.papers: the id at index i belongs to the paper at index i, as
    // sitPaper() is called below.
    QStringList paperIds;
    for (const Paper& paper : m_school.papers)
        paperIds << addPaper(paper);
    for (int i = 0; i < m_school.papers.size(); ++i)
        sitPaper(m_school.papers.at(i), i, paperIds.at(i));
    addHandResults();
    addCommentsAndRewards();

    m_outcome.students = int(m_students.size());
    m_outcome.papers = int(paperIds.size());
    if (!paperIds.isEmpty()) {
        m_outcome.firstPaper = paperIds.first();
        const Paper& first = m_school.papers.first();
        // The same rule sitPaper() used, so a student found here has no attempt at this paper. If
        // 30 students of the grade sit it, the 31st is named; if the whole grade sits it, the name
        // and number stay empty.
        const QList<int> sat = takersOf(first);
        for (int i = 0; i < m_students.size(); ++i)
            if (m_students.at(i).grade == first.takersGrade && !sat.contains(i)) {
                m_outcome.freeStudent = m_students.at(i).id;
                m_outcome.freeStudentName = m_students.at(i).name;
                break;
            }
    }
    return m_outcome;
}

// Students and papers later store these names as text, not the ids of the rows made here, so the
// spelling in the description is what ties them together.
void Maker::addReferenceLists()
{
    Db::Transaction transaction;
    addList("nianji", "nianjimingcheng", m_school.grades);
    addList("banji", "banjimingcheng", m_school.classes);
    addList("kebie", "kebiemingcheng", m_school.subjects);
    addList("zhuanye", "zhuanyemingcheng", m_school.majors);
    addList("danwei", "danweimingcheng", m_school.units);
    addList("jiguan", "jiguanmingcheng", m_school.places);
    transaction.commit();
}

void Maker::addTeachers()
{
    // Demo accounts get the password the school offers every new account.
    const QString hashed = PasswordHash::hash(Settings::newAccountPassword());
    Db::Transaction transaction;
    for (const DemoDescription::Teacher& t : m_school.teachers)
        addRow("teacher", {{"loginname", t.loginName},
                           {"pw", hashed},
                           {"chineseName", t.name},
                           {"xingbie", t.sex},
                           {"jiaoshizhenghao", t.certificate},
                           {"qx", t.rights}});
    transaction.commit();
}

// Derives the details of a student from the running number n and the description's lists, without
// chance, so the same description gives the same students.
void Maker::addStudents()
{
    const School& s = m_school;
    // Wraps round at the end of a list, so a short list serves many students; an empty list gives
    // an empty text.
    const auto pick = [](const QStringList& list, int n) {
        return list.isEmpty() ? QString() : list.at(n % list.size());
    };
    Db::Transaction transaction;
    // Runs on across the class groups and is not reset, so neighbouring classes do not begin with
    // the same names.
    int n = 0;
    for (const DemoDescription::ClassGroup& group : s.classGroups) {
        // indexOf() gives -1 for a grade that is not in the list; such a group is treated like the
        // first grade.
        const int gradeIndex = std::max(0, int(s.grades.indexOf(group.grade)));
        for (int i = 0; i < group.count; ++i, ++n) {
            // Surnames advance by 7 and shift by one more after each full round, so a round does
            // not repeat the one before. With 10 surnames, students 0, 1 and 2 take entries 0, 7
            // and 4, and student 10 takes entry 1. The list must not be empty, as n is divided by
            // its length.
            const QString surname = pick(s.surnames, n * 7 + n / s.surnames.size());
            const QString name = surname + pick(s.givenNames, n * 3 + n / 5);
            // The first grade gives 2025, the second 2024; the birth year lies 12 years before
            // that. These years are fixed and do not move with the exam calendar.
            const int entryYear = 2026 - gradeIndex - 1;
            // The day of birth stops at 28, so it exists in February too. The running number is
            // padded to four digits, which keeps the telephone number at eleven digits up to
            // student 9999. Dividing n by 3 gives three students in a row the same major.
            Values values{
                {"Name", name},
                {"xingbie", n % 2 == 0 ? QStringLiteral("男") : QStringLiteral("女")},
                {"nianji", group.grade},
                {"banji", group.className},
                {"minzu", pick(s.ethnicities, n)},
                {"shengri", QDateTime(QDate(entryYear - 12, 1 + n % 12, 1 + n % 28), QTime(0, 0))},
                {"ruxueshijian", QDateTime(QDate(entryYear, 9, 1), QTime(0, 0))},
                {"dangqianzhuangtai", pick(s.statuses, n)},
                {"jiankangzhuangkuang", QStringLiteral("良好")},
                {"lianxidianhua", QStringLiteral("1380591%1").arg(n, 4, 10, QLatin1Char('0'))},
                {"jiguan", pick(s.places, n)},
                {"jiatingzhuzhi",
                 QString(pick(s.places, n) + QStringLiteral("人民路%1号").arg(n + 1))},
                {"youbian", QStringLiteral("335000")},
                {"zhengzhimianmao",
                 gradeIndex == 0 ? QStringLiteral("少先队员") : QStringLiteral("共青团员")},
                {"fuqinxingming", QString(surname + QStringLiteral("建国"))},
                {"fuqindanwei", QStringLiteral("青山县农机厂")},
                {"muqinxingming", QStringLiteral("林秀英")},
                {"muqindanwei", QStringLiteral("青山县人民医院")},
                {"ruxuezhuanye", pick(s.majors, n / 3)},
                {"beizhu", QString(QLatin1String(""))}};
            // n counts through the whole school, so the photos go to the first students overall,
            // not to the first of each class. It also serves as the seed for the background
            // colour.
            if (n < s.photos) {
                values.push_back({"picturename", QStringLiteral("png")});
                values.push_back({"picture", DemoMedia::png(DemoMedia::photo(name, n))});
            } else {
                values.push_back({"picturename", QString(QLatin1String(""))});
            }
            const QString id = addRow("student", values);
            // Appended once per n, which keeps the index in m_students equal to the running
            // number.
            m_students << Student{id, name, group.grade, group.className};
        }
    }
    transaction.commit();
}

// Adds a picture to the material table with the same PNG bytes in both picture columns. There is
// no check for duplicates: a figure used by two questions is entered twice.
void Maker::addMaterial(const QString& subject, const QString& description, const QImage& picture)
{
    const QByteArray bytes = DemoMedia::png(picture);
    addRow("sucai", {{"zhufenlei", subject},
                     {"miaoshu", description},
                     {"PictureType", QStringLiteral("png")},
                     {"picture", bytes},
                     {"forcache", bytes}});
}

QString Maker::addPaper(const Paper& paper)
{
    // The paper is dated a week before its exam, and the clock is set to match, so that the ids of
    // its rows agree with the date written in them.
    Clock::setFixedTime(paper.date.addDays(-7));
    Db::Transaction transaction;
    // The marks come in the order full, pass, good, excellent. The full mark is stored as text,
    // such as "100", the other three as numbers.
    const QString id = addRow("shitimulu", {{"shitimiaoshu", paper.description},
                                            {"kaoshinianji", paper.grade},
                                            {"timukebie", paper.subject},
                                            {"kaoshileixing", paper.examType},
                                            {"kaoshijibie", paper.level},
                                            {"kaoshifaqidanwei", paper.organiser},
                                            {"kaoshizhixingdanwei", paper.executor},
                                            {"chutilaoshi", paper.author},
                                            {"chutishijian", paper.date.addDays(-7)},
                                            {"zongfenshu", QString::number(paper.marks[0])},
                                            {"jigefenshu", paper.marks[1]},
                                            {"lianghaofenshu", paper.marks[2]},
                                            {"youxiufenshu", paper.marks[3]},
                                            {"kaoshishijian", paper.minutes}});
    // Questions are numbered from 1; addQuestion() turns the number into the sort key.
    for (int i = 0; i < paper.questions.size(); ++i)
        addQuestion(paper, id, paper.questions.at(i), i + 1);
    transaction.commit();
    return id;
}

// Writes a question as two rows: one in shiti with its content, and one in shijuan that ties it to
// the paper. Scores, sort key, instructions and correct answers stand in both, so a change to one
// of these values has to reach both lists.
void Maker::addQuestion(const Paper& paper, const QString& paperId, const Question& q, int number)
{
    QList<QImage> pictures;
    if (!q.picture.isEmpty()) {
        pictures << DemoMedia::figure(q.picture);
        addMaterial(paper.subject, q.picture + QStringLiteral("示意图"), pictures.last());
    }
    if (!q.formula.isEmpty()) {
        pictures << DemoMedia::formula(q.formula);
        addMaterial(paper.subject, QStringLiteral("公式 ") + q.formula, pictures.last());
    }
    // Sound is tested first, so a question with tones gets the listening instructions whatever its
    // type. The last text serves the types that are not choice questions.
    const QString instructions =
        !q.tones.isEmpty() ? QStringLiteral("先按F8听录音，再选出正确答案。")
        : q.type == QStringLiteral("单选题") ? QStringLiteral("请选出一个正确答案。")
        : q.type == QStringLiteral("多选题") ? QStringLiteral("请选出所有正确答案。")
                                             : QStringLiteral("请在答题框内写出答案。");
    // The sort keys are 10, 20, 30 and so on, which leaves room between two questions.
    Values values{{"shitileixing", q.type},
                  {"shitineirong", richText(q.text, pictures)},
                  {"meigexuanzedefen", q.perChoice},
                  {"meigecuowujianfen", q.deduction},
                  {"zongdefen", q.fullScore},
                  {"paixu", number * 10},
                  {"timushuoming", instructions},
                  {"wendatizhengquedaan", q.answer},
                  {"ceshizhishidian", q.knowledgePoint},
                  {"kebie", paper.subject},
                  {"nianji", paper.grade},
                  {"shitimiaoshu", paper.description},
                  {"chutiriqi", paper.date.addDays(-7)},
                  {"chutilaoshi", paper.author},
                  {"duomeititype", q.tones.isEmpty() ? QString() : QStringLiteral("wav")},
                  {"duomeitibofangcishu", q.tones.isEmpty() ? 10 : 3}};
    // The sound column is set just for questions with tones, the same ones whose media type above
    // is "wav".
    if (!q.tones.isEmpty())
        values.push_back({"duomeiti", DemoMedia::toneWav(q.tones)});
    static const char* const choiceColumns[6] = {"shitixuanze1", "shitixuanze2", "shitixuanze3",
                                                 "shitixuanze4", "shitixuanze5", "shitixuanze6"};
    static const char* const offeredColumns[6] = {"xuanze1youxiao", "xuanze2youxiao",
                                                  "xuanze3youxiao", "xuanze4youxiao",
                                                  "xuanze5youxiao", "xuanze6youxiao"};
    static const char* const correctColumns[6] = {"shifouzhengque1", "shifouzhengque2",
                                                  "shifouzhengque3", "shifouzhengque4",
                                                  "shifouzhengque5", "shifouzhengque6"};
    Values membership{{"shitimuluid", paperId},          {"paixu", number * 10},
                      {"meigexuanzedefen", q.perChoice}, {"meigecuowujianfen", q.deduction},
                      {"zongdefen", q.fullScore},        {"timushuoming", instructions}};
    // The tables have six fixed places for choices, and all six are written. With four choices,
    // places 5 and 6 get a document without text and the mark 0 for not offered. A seventh choice
    // would have no column.
    for (int i = 0; i < 6; ++i) {
        const bool offered = i < q.choices.size();
        values.push_back({choiceColumns[i], richText(offered ? q.choices.at(i) : QString())});
        values.push_back({offeredColumns[i], offered ? 1 : 0});
        values.push_back({correctColumns[i], q.correct[size_t(i)]});
        membership.push_back({correctColumns[i], q.correct[size_t(i)]});
    }
    const QString questionId = addRow("shiti", values);
    // The question has to be entered first, because its id exists only from then on.
    membership.push_back({"shitiid", questionId});
    addRow("shijuan", membership);
}

// The students who sit a paper: the first ones of its grade, in the order made.
QList<int> Maker::takersOf(const Paper& paper) const
{
    // Holds indexes into m_students, counted from 0, not the description's student numbers. When
    // the grade has fewer students than the paper asks for, the list is just shorter.
    QList<int> takers;
    for (int i = 0; i < m_students.size() && takers.size() < paper.takers; ++i)
        if (m_students.at(i).grade == paper.takersGrade)
            takers << i;
    return takers;
}

// A demo student's answer: most get a choice question right; a written
// answer is one of the sample answers, the better ones more often.
ExamAttempt::Answer answerOf(const Question& q, QRandomGenerator& random, double* openScore)
{
    // Without sample answers an open question keeps this empty answer, and the caller's score
    // stays as it was set.
    ExamAttempt::Answer answer;
    if (q.isChoice()) {
        answer.ticks = q.correct;
        // In 30 of 100 cases the answer is disturbed. For a single choice the ticks are cleared
        // and one is set at random, which may hit the right one again: with four choices about 22
        // in 100 end up wrong. For a multiple choice one tick is flipped, so 1,0,1,0 becomes
        // 1,1,1,0 when the second is drawn, and the result differs from the correct one.
        if (random.bounded(100) >= 70) {
            const int choice = int(random.bounded(q.choices.size()));
            if (q.type == QStringLiteral("单选题"))
                answer.ticks = {};
            answer.ticks[size_t(choice)] ^= 1;
        }
    } else if (!q.sampleAnswers.isEmpty()) {
        // Half of the rolls take the first sample, 30 in 100 the second and 20 the third, so the
        // samples should be listed with the best first. With two samples the last group also takes
        // the second; samples after the third are not used.
        const int roll = int(random.bounded(100));
        const int pick = std::min(int(q.sampleAnswers.size()) - 1, roll < 50   ? 0
                                                                   : roll < 80 ? 1
                                                                               : 2);
        answer.text = q.sampleAnswers.at(pick).text;
        *openScore = q.sampleAnswers.at(pick).score;
    }
    return answer;
}

// Takes each student through the exam with ExamAttempt, the exam client's own class, so the rows
// come from the same code as in a real exam.
void Maker::sitPaper(const Paper& paper, int paperIndex, const QString& paperId)
{
    const QList<int> takers = takersOf(paper);
    for (int k = 0; k < takers.size(); ++k) {
        const Student& student = m_students.at(takers.at(k));
        ExamAttempt attempt;
        // A refusal ends the whole build: make() catches the error, reports its text and removes
        // the unfinished database.
        if (attempt.admit(student.id, paperId) != ExamAttempt::Admission::Admitted)
            throw DbError(QStringLiteral("kaoshichengji"),
                          QStringLiteral("%1不能参加“%2”").arg(student.name, paper.description));
        // The students start within the first minutes of the exam.
        Clock::setFixedTime(paper.date.addSecs(qint64(k % 5) * 60 + k));
        // Taker 7 starts 2 * 60 + 7 = 127 seconds after the exam begins. The added k keeps the
        // start times apart, so no two takers of a paper start in the same second.
        attempt.start(Clock::GetServerTime());
        // A fixed seed makes the answers the same on every build. Paper index and taker are
        // combined, so index 1 begins at 1001; the seeds of two papers stay apart up to 1000
        // takers.
        QRandomGenerator random(quint32(paperIndex * 1000 + k + 1));
        QList<double> openScores;
        Recordset& rows = attempt.AnswerRows();
        for (int i = 0; i < paper.questions.size(); ++i) {
            double openScore = 0;
            const ExamAttempt::Answer answer = answerOf(paper.questions.at(i), random, &openScore);
            // Choice questions get an entry too, a 0 that is not used, so that the index in this
            // list is the index of the question in grade().
            openScores << openScore;
            // The attempt's rows and the paper's questions advance together. The last answer goes
            // to handIn() instead, which means that a paper needs at least one question for its
            // attempts to be handed in.
            if (i + 1 < paper.questions.size()) {
                attempt.SaveCurrentData(answer);
                rows.MoveNext();
            } else {
                attempt.handIn(answer);
            }
        }
        ++m_outcome.attempts;
        // The first takers are graded at once; the attempts of the others stay handed in and
        // ungraded.
        if (k < paper.graded) {
            grade(paper, attempt.attemptId(), openScores);
            ++m_outcome.graded;
        }
    }
}

// What a teacher does in grading: a score for every open question, their sum
// as the result, the attempt marked graded.
void Maker::grade(const Paper& paper, const QString& attemptId, const QList<double>& openScores)
{
    Db::Transaction transaction;
    // Sorted by the key that addQuestion() derived from the question number, so row i belongs to
    // question i. The questions and the scores are looked up by this position.
    const RecordsetPtr rows = OpenRecordset(
        QStringLiteral("select * from kaoshijilu where kaoshiID=? order by paixu"), {attemptId});
    double total = 0;
    for (int i = 0; !rows->isEOF(); rows->MoveNext(), ++i) {
        // Only open questions are scored here. A choice question keeps the score already in its
        // row, and the sum reads the column after the change: 3 from a choice row and a new 8 for
        // an open one give 11.
        if (!paper.questions.at(i).isChoice())
            rows->setField(QStringLiteral("zongdefen"), openScores.at(i));
        total += rows->Fields(QStringLiteral("zongdefen")).toDouble();
    }
    rows->MoveFirst(); // writes the last row's change
    // The attempt id is the id of the result row as well as the key of its answer rows.
    const RecordsetPtr result =
        OpenRecordset(QStringLiteral("select * from kaoshichengji where id=?"), {attemptId});
    result->setField(QStringLiteral("KaoShichengJi"), total);
    result->setField(QStringLiteral("shifoupingjuan"), QStringLiteral("是"));
    result->Update();
    transaction.commit();
}

void Maker::addHandResults()
{
    Db::Transaction transaction;
    for (const DemoDescription::HandResult& r : m_school.results) {
        // The result is entered three days after the exam, in the afternoon; setting the clock for
        // each row makes its id follow that day and not its place in the description.
        Clock::setFixedTime(QDateTime(r.date.addDays(3), QTime(15, 0)));
        // Numbers start at 1 and the list at 0. A number outside the range of students must have
        // been ruled out before this point.
        const Student& student = m_students.at(r.student - 1);
        addRow("kaoshichengji", {{"studentid", student.id},
                                 {"shitimiaoshu", r.description},
                                 {"shitimuluid", QString(QLatin1String(""))},
                                 {"kaoshikemu", r.subject},
                                 {"kaoshijibie", r.level},
                                 {"kaoshileixing", r.examType},
                                 {"kaoshifaqidanwei", r.organiser},
                                 {"kaoshizhixingdanwei", r.executor},
                                 {"kaoshichengjipaiming", r.rank},
                                 {"kaoshichengji", r.score},
                                 {"kaoshirennianji", student.grade},
                                 {"kaoshirenbanji", student.className},
                                 {"kaoshishijian", QDateTime(r.date, QTime(0, 0))},
                                 {"kaoshishuoming", r.remark}});
    }
    transaction.commit();
}

// The clock is set anew for each row, so ids follow the day of the comment or reward even where
// the description does not list them by date.
void Maker::addCommentsAndRewards()
{
    Db::Transaction transaction;
    for (const DemoDescription::Comment& c : m_school.comments) {
        Clock::setFixedTime(QDateTime(c.date, QTime(16, 0)));
        const Student& student = m_students.at(c.student - 1);
        addRow("pingyu", {{"studentid", student.id},
                          {"studentname", student.name},
                          {"shijian", QDateTime(c.date, QTime(16, 0))},
                          {"pingyu", c.text}});
    }
    for (const DemoDescription::Reward& r : m_school.rewards) {
        Clock::setFixedTime(QDateTime(r.date, QTime(10, 0)));
        addRow("jiangfa", {{"studentid", m_students.at(r.student - 1).id},
                           {"jiangfamingcheng", r.name},
                           {"zhixingdanwei", r.unit},
                           {"jibie", r.level},
                           {"shijian", QDateTime(r.date, QTime(0, 0))},
                           {"beizhu", r.remark}});
    }
    transaction.commit();
}

// Removes a database together with the log and journal files that SQLite may keep beside it. Files
// that are not there are passed over, so it may be called at any time after closing.
void removeDatabaseFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QString::fromLatin1(suffix));
}

} // namespace

namespace {

// The days of the school's calendar moved by `days`.
void shiftCalendar(School& school, qint64 days)
{
    // Papers, results, comments and rewards move by the same number of days, so their order and
    // the distances between them stay as described; the exam's time of day is kept.
    for (Paper& paper : school.papers)
        paper.date = paper.date.addDays(days);
    for (DemoDescription::HandResult& result : school.results)
        result.date = result.date.addDays(days);
    for (DemoDescription::Comment& comment : school.comments)
        comment.date = comment.date.addDays(days);
    for (DemoDescription::Reward& reward : school.rewards)
        reward.date = reward.date.addDays(days);
}

} // namespace

Outcome make(const QByteArray& description, const QString& databasePath, const QDate& today)
{
    Outcome outcome;
    // A log or journal left beside the name belongs to a database that was
    // there: a new file under that name would take its pages as its own.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        // The link test is needed besides exists(), which follows a link and reports false when
        // its target is gone.
        const QString path = databasePath + QString::fromLatin1(suffix);
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            outcome.error = QStringLiteral("%1 已经存在，不会覆盖它。").arg(path);
            return outcome;
        }
    }
    // Nothing has been created yet, so a fault in the description can return at once without
    // cleaning up.
    School school = DemoDescription::parse(description, &outcome.error);
    if (!outcome.error.isEmpty())
        return outcome;
    // Starts as an invalid date, which sorts before valid ones, and stays so when there are no
    // papers; the shift is then 0.
    QDate lastExam;
    for (const Paper& paper : std::as_const(school.papers))
        lastExam = qMax(lastExam, paper.date.date());
    // Only ever later: the school's lists and people stay set up before
    // its first exam.
    const qint64 shift = lastExam.isValid() ? qMax<qint64>(0, lastExam.daysTo(today)) : 0;
    // If the last exam lies 56 days before today, everything moves 56 days and that exam falls on
    // today. If it is today or later, the shift is 0.
    shiftCalendar(school, shift);

    // Made under a name of its own, so that a half-made file never sits
    // where the programs look for their database.
    const QString making = databasePath + QStringLiteral(".making");
    // Clears what a build that was broken off may have left under this name.
    removeDatabaseFiles(making);
    // The database was set up before the school year began; its first
    // account is the oldest row of all.
    Clock::setFixedTime(QDateTime(QDate(2026, 8, 31), QTime(8, 0)));
    outcome.error = Db::openShared(making);
    if (!outcome.error.isEmpty()) {
        // This return skips the end of the function, so the clock has to be set back here as well.
        Clock::useRealClock();
        return outcome;
    }
    try {
        outcome = Maker(school).run();
    } catch (const DbError& error) {
        // After a failure the caller gets the message alone, without counts or ids.
        outcome = Outcome{};
        outcome.error = error.message();
    }
    Clock::useRealClock();
    // The database has to be closed before the rename, which moves the main file alone: a log
    // still in use would stay behind under the old name.
    Db::closeShared();
    // QFile::rename() does not overwrite, so a file that has appeared under the final name in the
    // meantime is kept and the build reports an error.
    if (outcome.error.isEmpty() && !QFile::rename(making, databasePath))
        outcome.error = QStringLiteral("不能把 %1 改名为 %2").arg(making, databasePath);
    // Covers both a failed build and a failed rename; after success the temporary name is already
    // gone.
    if (!outcome.error.isEmpty())
        removeDatabaseFiles(making);
    return outcome;
}

} // namespace DemoSchool
