/*
 * Fills the test database with students, papers and questions through plain SQL inserts on the Db
 * connection, so that a test can arrange an exam in a few calls. The helpers hold no state of
 * their own; rows find each other by id, and a question's id is built from its paper and number so
 * that a test can name it later. A question is written twice, its content into the bank table
 * shiti and its place and points into shijuan.
 */
#pragma once

#include "common/db/Database.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <array>

// Papers, questions and students for the exam client's tests.
namespace ExamFixture {

// The defaults make a single choice with choice 1 right, so a test passes {} or changes only what
// it is about. Points and flags are QVariant because a test may need Null there: an invalid
// QVariant is stored as Null.
struct Question
{
    QString type = QStringLiteral("单选题");
    int offered = 4;                                   // choices 1..offered are offered
    std::array<QVariant, 6> correct{1, 0, 0, 0, 0, 0}; // in the paper (shijuan)
    QVariant perChoice = 2.0;
    QVariant deduction = 1.0;
    QVariant fullScore = 4.0;
    QVariant paixu; // default: 10, 20, 30, ...
    QString instructions = QStringLiteral("选出正确答案");
    QByteArray text;   // RTF of the question, empty: none
    QString soundType; // duomeititype
    QByteArray sound;  // duomeiti
};

// Class and grade are fixed texts; tests compare them with what the attempt copies into its result
// row.
inline void addStudent(const QString& id, const QString& name = QStringLiteral("李雷"))
{
    Db::exec(QStringLiteral(
                 "insert into student (id, Name, nianji, banji) values (?, ?, '初二', '3班')"),
             {id, name});
}

inline void addPaper(const QString& id, double minutes = 60)
{
    Db::exec(
        QStringLiteral(
            "insert into shitimulu (id, shitimiaoshu, timukebie, kaoshileixing, kaoshifaqidanwei, "
            "kaoshizhixingdanwei, kaoshishijian) values (?, '期中数学', '数学', '期中考试', "
            "'教务处', "
            "'初二年级', ?)"),
        {id, minutes});
}

// Adds a question to the bank and to the paper; gives the question's id.
inline QString addQuestion(const QString& paper, int number, const Question& q)
{
    // Paper P1 and number 2 give qP1-2, the id that tests look up.
    const QString questionId = QStringLiteral("q%1-%2").arg(paper).arg(number);
    QVariantList values{questionId, q.type, q.text.isEmpty() ? QVariant() : QVariant(q.text)};
    QString columns = QStringLiteral("id, shitileixing, shitineirong");
    for (int i = 1; i <= 6; ++i) {
        columns += QStringLiteral(", xuanze%1youxiao, shitixuanze%1").arg(i);
        // A choice beyond offered still gets its text; only its flag is 0.
        values << (i <= q.offered ? 1 : 0)
               << QVariant(QStringLiteral("{\\rtf1 choice %1 of question %2}")
                               .arg(i)
                               .arg(number)
                               .toLatin1());
    }
    columns += QStringLiteral(", duomeititype, duomeiti");
    values << q.soundType << (q.sound.isEmpty() ? QVariant() : QVariant(q.sound));
    QString marks = QStringLiteral("?");
    // Starts at 1 because marks already holds the first question mark: 3 + 12 + 2 values need 17
    // of them.
    for (int i = 1; i < values.size(); ++i)
        marks += QStringLiteral(", ?");
    Db::exec(QStringLiteral("insert into shiti (") + columns + QStringLiteral(") values (") +
                 marks + QStringLiteral(")"),
             values);

    // The order must follow the column list below, eight values and then the six flags.
    QVariantList member{QStringLiteral("m%1-%2").arg(paper).arg(number),
                        paper,
                        questionId,
                        q.paixu.isValid() ? q.paixu : QVariant(number * 10.0),
                        q.perChoice,
                        q.deduction,
                        q.fullScore,
                        q.instructions};
    for (const QVariant& flag : q.correct)
        member << flag;
    Db::exec(QStringLiteral(
                 "insert into shijuan (id, shitimuluid, shitiid, paixu, meigexuanzedefen, "
                 "meigecuowujianfen, zongdefen, timushuoming, shifouzhengque1, shifouzhengque2, "
                 "shifouzhengque3, shifouzhengque4, shifouzhengque5, shifouzhengque6) "
                 "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             member);
    return questionId;
}

// The exam of the end-to-end tests: the student 20260001 (张三) and the paper
// 202612130001 with a single choice (choice 2 right) and an essay question.
inline void addStudentAndChoiceEssayPaper()
{
    addStudent(QStringLiteral("20260001"), QStringLiteral("张三"));
    addPaper(QStringLiteral("202612130001"));
    Question single;
    single.correct = {0, 1, 0, 0, 0, 0};
    Question essay;
    essay.type = QStringLiteral("问答题");
    essay.correct = {0, 0, 0, 0, 0, 0};
    addQuestion(QStringLiteral("202612130001"), 1, single);
    addQuestion(QStringLiteral("202612130001"), 2, essay);
}

// The table name is joined into the SQL, since a bound value cannot stand for a table.
inline int count(const QString& table)
{
    return Db::scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

} // namespace ExamFixture
