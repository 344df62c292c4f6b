/*
 * Turns the text of a demo school description into a School, or into an error message that gives
 * the line at fault where there is one. parse goes through the lines: a heading in brackets
 * selects a reader, splitLine cuts each following line into a key and parts, and the reader stores
 * them in the one School they all fill. A broken rule throws a Fault, caught in parse alone.
 * References between sections are checked by checkWhole after the last line, so sections may come
 * in any order; within a paper, a question must come before its details.
 */
#include "tools/demo/DemoDescription.h"

#include <algorithm>

#include <functional>
#include <map>

namespace DemoDescription {
namespace {

// A fault in the description, with the line it is on.
struct Fault
{
    // Counted from 1. Zero means that no single line is to blame, and parse then leaves the line
    // number out of the message.
    int line;
    QString text;
};

// One "key = part | part" line after splitting. Parts are counted from 0, and the typed getters
// throw a Fault with this line's number when a part does not convert, so readers need no error
// handling of their own.
struct Line
{
    int number = 0;
    QString key;
    QStringList parts;

    // Marked noreturn so that code after a call can count on the check having passed.
    [[noreturn]] void fail(const QString& text) const { throw Fault{number, text}; }

    // A negative most means no upper limit. Parts are counted, not looked at: "名称 =" has one part,
    // an empty one, and passes expectParts(1, 1).
    void expectParts(int least, int most = -1) const
    {
        if (parts.size() < least || (most >= 0 && parts.size() > most))
            fail(QStringLiteral("“%1”应有%2项，写了%3项").arg(key).arg(least).arg(parts.size()));
    }

    // A part beyond the end reads as empty text. numberAt, date and dateTime then fail on it, so a
    // missing number or date is reported and not taken as 0.
    QString text(int i) const { return i < parts.size() ? parts.at(i) : QString(); }

    double numberAt(int i) const
    {
        bool ok = false;
        const double value = text(i).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("“%1”不是数字").arg(text(i)));
        return value;
    }

    int count(int i) const
    {
        const double value = numberAt(i);
        // Casting to int and back finds fractions: 2.5 becomes 2 and no longer matches, while
        // "3.0" is accepted as 3. Zero passes here; where the value is a student's number,
        // checkWhole refuses it later.
        if (value < 0 || value != double(int(value)))
            fail(QStringLiteral("“%1”不是人数").arg(text(i)));
        return int(value);
    }

    QDate date(int i) const
    {
        const QDate d = QDate::fromString(text(i), Qt::ISODate);
        // Days that do not exist, such as 2026-02-30, are invalid too and end up here.
        if (!d.isValid())
            fail(QStringLiteral("“%1”不是日期（如 2026-11-10）").arg(text(i)));
        return d;
    }

    QDateTime dateTime(int i) const
    {
        // The pattern needs both date and time, so a date alone is a fault.
        const QDateTime d = QDateTime::fromString(text(i), QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!d.isValid())
            fail(QStringLiteral("“%1”不是日期和时间（如 2026-11-10 08:30）").arg(text(i)));
        return d;
    }
};

QString sectionNameOf(const QString& trimmed)
{
    // Drops one bracket at each end, then trims again so that "[ 学校 ]" and "[学校]" find the same
    // reader.
    return trimmed.mid(1, trimmed.size() - 2).trimmed();
}

Line splitLine(const QString& trimmed, int number)
{
    Line line;
    line.number = number;
    // The first equals sign ends the key and later ones stay in the value: "公式 = a=b" gives the
    // key 公式 and the part "a=b". Position 0 would mean an empty key and -1 no sign at all; both
    // are faults.
    const int equals = trimmed.indexOf(QLatin1Char('='));
    if (equals <= 0)
        line.fail(QStringLiteral("应为“键 = 值”"));
    line.key = trimmed.left(equals).trimmed();
    // Empty parts are kept so that positions do not shift: "a || b" is three parts with an empty
    // one in the middle. A part cannot itself contain "|".
    for (const QString& part : trimmed.mid(equals + 1).split(QLatin1Char('|')))
        line.parts << part.trimmed();
    return line;
}

void readSchool(School& school, const Line& line)
{
    if (line.key != QStringLiteral("名称"))
        line.fail(QStringLiteral("[学校]中不认识的键“%1”").arg(line.key));
    line.expectParts(1, 1);
    school.name = line.text(0);
}

void readLists(School& school, const Line& line)
{
    // Maps each key to the list it fills. The list is replaced, not extended, so a repeated key
    // keeps only its last line.
    const std::map<QString, QStringList*> lists{
        {QStringLiteral("年级"), &school.grades},   {QStringLiteral("班级"), &school.classes},
        {QStringLiteral("科目"), &school.subjects}, {QStringLiteral("专业"), &school.majors},
        {QStringLiteral("单位"), &school.units},    {QStringLiteral("籍贯"), &school.places}};
    const auto found = lists.find(line.key);
    if (found == lists.end())
        line.fail(QStringLiteral("[名单]中不认识的键“%1”").arg(line.key));
    *found->second = line.parts;
}

void readTeacher(School& school, const Line& line)
{
    // The key is not a keyword here: whatever stands before the equals sign becomes the first
    // field of the Teacher, and the four parts fill the rest.
    line.expectParts(4, 4);
    school.teachers << Teacher{line.key, line.text(0), line.text(1), line.text(2), line.text(3)};
}

void readStudents(School& school, const Line& line)
{
    // Each 分班 line adds a group, while the other keys in this section overwrite what an earlier
    // line set.
    if (line.key == QStringLiteral("分班")) {
        line.expectParts(3, 3);
        school.classGroups << ClassGroup{line.text(0), line.text(1), line.count(2)};
    } else if (line.key == QStringLiteral("照片")) {
        line.expectParts(1, 1);
        school.photos = line.count(0);
    } else {
        const std::map<QString, QStringList*> lists{{QStringLiteral("姓"), &school.surnames},
                                                    {QStringLiteral("名"), &school.givenNames},
                                                    {QStringLiteral("民族"), &school.ethnicities},
                                                    {QStringLiteral("状态"), &school.statuses}};
        const auto found = lists.find(line.key);
        if (found == lists.end())
            line.fail(QStringLiteral("[学生]中不认识的键“%1”").arg(line.key));
        *found->second = line.parts;
    }
}

Question readQuestion(const Line& line)
{
    // Five fixed parts and up to six choices. The upper limit also bounds the index into q.correct
    // below: i reaches 10 at most, so i - 5 reaches 5.
    line.expectParts(5, 5 + 6);
    Question q;
    q.type = line.text(0);
    const QStringList types{QStringLiteral("单选题"), QStringLiteral("多选题"),
                            QStringLiteral("问答题"), QStringLiteral("填空题")};
    if (!types.contains(q.type))
        line.fail(QStringLiteral("“%1”不是试题类型").arg(q.type));
    q.perChoice = line.numberAt(1);
    q.deduction = line.numberAt(2);
    q.fullScore = line.numberAt(3);
    q.text = line.text(4);
    for (int i = 5; i < line.parts.size(); ++i) {
        QString choice = line.text(i);
        // A leading star marks a correct choice and is removed from its text. With "*甲 | 乙" as
        // parts 5 and 6, correct[0] becomes 1 and the choices are 甲 and 乙.
        if (choice.startsWith(QLatin1Char('*'))) {
            q.correct[size_t(i - 5)] = 1;
            choice = choice.mid(1).trimmed();
        }
        q.choices << choice;
    }
    if (q.isChoice() && q.choices.size() < 2)
        line.fail(QStringLiteral("选择题至少要有两个选择"));
    if (q.isChoice() && std::count(q.correct.begin(), q.correct.end(), 1) == 0)
        line.fail(QStringLiteral("选择题要用 * 标出正确的选择"));
    // Even an empty sixth part counts as a choice, so a question of another type must not end its
    // line with "|".
    if (!q.isChoice() && !q.choices.isEmpty())
        line.fail(QStringLiteral("%1没有选择").arg(q.type));
    return q;
}

void readQuestionDetail(Question& q, const Line& line)
{
    if (line.key == QStringLiteral("图")) {
        line.expectParts(1, 1);
        q.picture = line.text(0);
    } else if (line.key == QStringLiteral("公式")) {
        line.expectParts(1, 1);
        q.formula = line.text(0);
    } else if (line.key == QStringLiteral("声音")) {
        line.expectParts(1);
        // Fractions are cut off, so 440.5 is stored as 440. Tones are appended, so a second line
        // adds to the first.
        for (int i = 0; i < line.parts.size(); ++i)
            q.tones << int(line.numberAt(i));
    } else if (line.key == QStringLiteral("答案")) {
        line.expectParts(1, 1);
        q.answer = line.text(0);
    } else if (line.key == QStringLiteral("作答")) {
        line.expectParts(1);
        for (const QString& part : line.parts) {
            // Splits at the first plain colon: "3.5: 甲:乙" is the score 3.5 with the answer "甲:乙".
            const int colon = part.indexOf(QLatin1Char(':'));
            bool ok = false;
            const double score = part.left(colon).toDouble(&ok);
            // The colon needs its own check: left(-1) returns the whole part, so a bare "8" would
            // otherwise pass as a score.
            if (colon < 0 || !ok)
                line.fail(QStringLiteral("作答应写成“分数: 答案”：%1").arg(part));
            q.sampleAnswers << SampleAnswer{score, part.mid(colon + 1).trimmed()};
        }
    } else {
        // Reached for 知识点 only, because readPaper lets through just the keys in its details list.
        // A key added there needs its own branch here, or its value lands in this field.
        q.knowledgePoint = line.text(0);
    }
}

void readPaper(Paper& paper, const Line& line)
{
    const std::map<QString, QString*> texts{{QStringLiteral("描述"), &paper.description},
                                            {QStringLiteral("年级"), &paper.grade},
                                            {QStringLiteral("科目"), &paper.subject},
                                            {QStringLiteral("类型"), &paper.examType},
                                            {QStringLiteral("级别"), &paper.level},
                                            {QStringLiteral("发起单位"), &paper.organiser},
                                            {QStringLiteral("执行单位"), &paper.executor},
                                            {QStringLiteral("出题老师"), &paper.author}};
    // Keys that describe a question, not the paper; they are handed on to readQuestionDetail.
    const QStringList details{QStringLiteral("图"),   QStringLiteral("公式"),
                              QStringLiteral("声音"), QStringLiteral("答案"),
                              QStringLiteral("作答"), QStringLiteral("知识点")};
    if (const auto found = texts.find(line.key); found != texts.end()) {
        line.expectParts(1, 1);
        *found->second = line.text(0);
    } else if (line.key == QStringLiteral("分数")) {
        line.expectParts(4, 4);
        for (int i = 0; i < 4; ++i)
            paper.marks[size_t(i)] = line.numberAt(i);
    } else if (line.key == QStringLiteral("时间")) {
        line.expectParts(1, 1);
        paper.minutes = line.numberAt(0);
    } else if (line.key == QStringLiteral("日期")) {
        line.expectParts(1, 1);
        paper.date = line.dateTime(0);
    } else if (line.key == QStringLiteral("参加")) {
        line.expectParts(2, 2);
        paper.takersGrade = line.text(0);
        paper.takers = line.count(1);
    } else if (line.key == QStringLiteral("批改")) {
        line.expectParts(1, 1);
        paper.graded = line.count(0);
    } else if (line.key == QStringLiteral("题")) {
        paper.questions << readQuestion(line);
    } else if (details.contains(line.key)) {
        // Details go to the most recent question, and last() must not be called on an empty list.
        if (paper.questions.isEmpty())
            line.fail(QStringLiteral("“%1”之前还没有题").arg(line.key));
        readQuestionDetail(paper.questions.last(), line);
    } else {
        line.fail(QStringLiteral("[试卷]中不认识的键“%1”").arg(line.key));
    }
}

void readResult(School& school, const Line& line)
{
    line.expectParts(11, 11);
    // The parts in braces are converted from left to right, so the first bad one is reported. The
    // line number is kept because the student's number can be checked only after all class groups
    // are known.
    school.results << HandResult{line.count(0),    line.text(1), line.text(2),  line.text(3),
                                 line.text(4),     line.text(5), line.text(6),  line.numberAt(7),
                                 line.numberAt(8), line.date(9), line.text(10), line.number};
}

void readComment(School& school, const Line& line)
{
    line.expectParts(3, 3);
    school.comments << Comment{line.count(0), line.date(1), line.text(2), line.number};
}

void readReward(School& school, const Line& line)
{
    line.expectParts(6, 6);
    // Keeps its line number for checkWhole, as results and comments do.
    school.rewards << Reward{line.count(0), line.text(1), line.text(2), line.text(3),
                             line.date(4),  line.text(5), line.number};
}

// Checks of the whole, once every line is read: the students and grades
// referred to exist, every paper has questions.
void checkWhole(const School& school)
{
    const int students = school.studentCount();
    // Students are numbered from 1 across all groups: with groups of 30 and 28, the numbers 1 to
    // 58 exist and 0 or 59 is a fault.
    const auto checkStudent = [&](int line, int student) {
        if (student < 1 || student > students)
            throw Fault{line,
                        QStringLiteral("没有第%1个学生（共%2人）").arg(student).arg(students)};
    };
    for (const HandResult& r : school.results)
        checkStudent(r.line, r.student);
    for (const Comment& c : school.comments)
        checkStudent(c.line, c.student);
    for (const Reward& r : school.rewards)
        checkStudent(r.line, r.student);
    for (const Paper& paper : school.papers) {
        int inGrade = 0;
        for (const ClassGroup& group : school.classGroups)
            inGrade += group.grade == paper.takersGrade ? group.count : 0;
        // Keeps graded <= takers <= students of that grade. With groups of 40 and 38 in the grade,
        // 78 may take the paper and 79 is a fault.
        if (paper.takers > inGrade || paper.graded > paper.takers)
            throw Fault{paper.line, QStringLiteral("试卷“%1”：%2只有%3个学生，参加%4人，批改%5人")
                                        .arg(paper.description, paper.takersGrade)
                                        .arg(inGrade)
                                        .arg(paper.takers)
                                        .arg(paper.graded)};
        if (paper.questions.isEmpty())
            throw Fault{paper.line, QStringLiteral("试卷“%1”没有题").arg(paper.description)};
    }
    // Checked last and without a line, since something absent from the text has no line to point
    // at.
    if (school.surnames.isEmpty() || school.givenNames.isEmpty())
        throw Fault{0, QStringLiteral("[学生]要有“姓”和“名”")};
}

} // namespace

// Depends on the type alone, so readQuestion must set the type before asking.
bool Question::isChoice() const
{
    return type == QStringLiteral("单选题") || type == QStringLiteral("多选题");
}

int School::studentCount() const
{
    int n = 0;
    for (const ClassGroup& group : classGroups)
        n += group.count;
    return n;
}

// Needs a valid error pointer, since it is written either way: cleared on success, filled on
// failure. A failed parse returns an empty School, never a half-filled one.
School parse(const QByteArray& text, QString* error)
{
    School school;
    // The readers refer to the local school and are used only within this call. The one for 试卷
    // takes the last paper, which exists because its heading appends one before any line reaches
    // the reader.
    const std::map<QString, std::function<void(const Line&)>> readers{
        {QStringLiteral("学校"), [&](const Line& l) { readSchool(school, l); }},
        {QStringLiteral("名单"), [&](const Line& l) { readLists(school, l); }},
        {QStringLiteral("教师"), [&](const Line& l) { readTeacher(school, l); }},
        {QStringLiteral("学生"), [&](const Line& l) { readStudents(school, l); }},
        {QStringLiteral("试卷"), [&](const Line& l) { readPaper(school.papers.last(), l); }},
        {QStringLiteral("成绩"), [&](const Line& l) { readResult(school, l); }},
        {QStringLiteral("评语"), [&](const Line& l) { readComment(school, l); }},
        {QStringLiteral("奖惩"), [&](const Line& l) { readReward(school, l); }}};
    try {
        const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
        // Points into the map, which does not change after it is built; null until the first
        // heading.
        const std::function<void(const Line&)>* reader = nullptr;
        for (int i = 0; i < lines.size(); ++i) {
            // Trimming also removes the carriage return of Windows line ends.
            const QString trimmed = lines.at(i).trimmed();
            // Only a "#" at the start makes a comment; further along it is part of the value.
            // Skipped lines still count towards i, so reported numbers match the text.
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
                continue;
            if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
                const QString name = sectionNameOf(trimmed);
                const auto found = readers.find(name);
                if (found == readers.end())
                    throw Fault{i + 1, QStringLiteral("不认识的节“%1”").arg(name)};
                reader = &found->second;
                // Every such heading starts a new paper. Its line is kept for checkWhole, which
                // reports a paper without questions there.
                if (name == QStringLiteral("试卷")) {
                    school.papers.append(Paper{});
                    school.papers.last().line = i + 1;
                }
                continue;
            }
            if (!reader)
                throw Fault{i + 1, QStringLiteral("第一节之前不能有内容")};
            (*reader)(splitLine(trimmed, i + 1));
        }
        // Inside the try block, so that faults of the whole become messages in the same way as
        // those of single lines.
        checkWhole(school);
    } catch (const Fault& fault) {
        *error = fault.line > 0 ? QStringLiteral("第%1行：%2").arg(fault.line).arg(fault.text)
                                : fault.text;
        return School{};
    }
    error->clear();
    return school;
}

} // namespace DemoDescription
