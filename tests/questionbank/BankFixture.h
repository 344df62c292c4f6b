/*
 * Sets the stage for one question-bank test and gives it short ways to fill, read and operate it.
 * A test first creates a Session, then inserts papers and questions by SQL, opens the editor on a
 * paper and types into it with real key and input-method events. A Question carries the values for
 * both tables: its row in shiti and its membership row in shijuan, joined by the question id. The
 * Session must outlive the windows the test itself owns.
 */
#pragma once

// Papers, questions and windows for the question-bank tests.
#include "TestDatabase.h"

#include "common/app/ProcessValues.h"
#include "common/db/Database.h"
#include "common/ui/DataGrid.h"
#include "common/ui/RichTextField.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/questionbank/inputshiti.h"
#include "examadmin/shell/AdminProgram.h"
#include "tests/fakes/MediaPlayerFake.h"
#include "tests/fakes/MixerFake.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace BankFixture {

// The database, fake players and mixers, recorded messages and a signed-in
// teacher, for one test function.
class Session
{
public:
    Session()
        : m_db(std::make_unique<TestDatabase>()), m_players(std::make_unique<FakeMediaPlayers>()),
          m_mixers(std::make_unique<FakeMixers>())
    {
        // Title, recording and user name are process-wide, so they are set again for each Session
        // and do not depend on the test before.
        Messages::setProgramTitle(AdminProgram::programTitle());
        Messages::startRecording();
        ProcessValues::CurrentUserName = QStringLiteral("王老师");
    }
    ~Session()
    {
        Messages::stopRecording();
        // The constructor does not touch the clock; this undoes a fixed time the test may have
        // set.
        Clock::useRealClock();
        // Windows the test left open (the editor a paper window opened).
        QList<QPointer<QWidget>> open;
        // Deleting one window may delete another in the list. Its QPointer then turns null, and
        // deleting null does nothing. Windows with a parent are left out because the parent
        // deletes them.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!w->parentWidget())
                open << w;
        for (const QPointer<QWidget>& w : open)
            delete w.data();
        // The windows are gone by now, so nothing of theirs can still use a fake or the database.
        // The order is the reverse of construction, with the database last.
        m_mixers.reset();
        m_players.reset();
        m_db.reset();
    }

    const TestDatabase& db() const { return *m_db; }
    FakeMediaPlayers& players() { return *m_players; }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FakeMediaPlayers> m_players;
    std::unique_ptr<FakeMixers> m_mixers;
};

// An RTF document holding the text.
inline QByteArray rtf(const QString& text)
{
    // Goes through the program's own rich text field, so tests store what that field writes and
    // not RTF written by hand.
    RichTextField field;
    field.setPlainText(text);
    return field.textRtf();
}

// The plain text of a stored RTF document.
inline QString plainText(const QByteArray& document)
{
    RichTextField field;
    field.setTextRtf(document);
    return field.toPlainText();
}

// The default description and grade equal those of Question, so a paper and a question made with
// defaults agree. The last two columns are the same for each paper.
inline void addPaper(const QString& id, const QString& description = QStringLiteral("期中数学"),
                     const QString& grade = QStringLiteral("初二"),
                     const QString& subject = QStringLiteral("数学"),
                     const QString& type = QStringLiteral("期中考试"))
{
    Db::exec(QStringLiteral("insert into shitimulu (id, shitimiaoshu, kaoshinianji, timukebie, "
                            "kaoshileixing, chutishijian, kaoshishijian) values (?, ?, ?, ?, ?, "
                            "'2026-12-01 08:00:00', 60)"),
             {id, description, grade, subject, type});
}

struct Question
{
    QString id;
    QString type = QStringLiteral("单选题");
    QString text = QStringLiteral("题目");
    // One flag per option, option 1 first: {0, 1, 0, 0, 0, 0} makes the second option the right
    // one.
    std::array<int, 6> correct{1, 0, 0, 0, 0, 0};
    double perChoice = 5;
    double deduction = 0;
    // Stored as given, not worked out: with two right options at 5 each it stays 5 unless the test
    // sets 10.
    double total = 5;
    QString description = QStringLiteral("期中数学");
    QString grade = QStringLiteral("初二");
    QString point;
    QString soundType;
    QByteArray sound;
};

// A question row in the bank only.
inline void addToBank(const Question& q)
{
    // The names here and the values below must stay in the same order, since they are matched by
    // position alone.
    QString columns = QStringLiteral("id, shitileixing, shitineirong, meigexuanzedefen, "
                                     "meigecuowujianfen, zongdefen, shitimiaoshu, nianji, "
                                     "ceshizhishidian, duomeititype, duomeiti, timushuoming");
    QVariantList values{QVariant(q.id),
                        QVariant(q.type),
                        QVariant(rtf(q.text)),
                        QVariant(q.perChoice),
                        QVariant(q.deduction),
                        QVariant(q.total),
                        QVariant(q.description),
                        QVariant(q.grade),
                        QVariant(q.point),
                        QVariant(q.soundType),
                        q.sound.isEmpty() ? QVariant() : QVariant(q.sound),
                        QVariant(QStringLiteral("说明") + q.id)};
    for (int i = 0; i < 6; ++i) {
        // arg() replaces each %1, so i = 0 adds shifouzhengque1, xuanze1youxiao and shitixuanze1.
        // The three values below follow that order.
        columns += QStringLiteral(", shifouzhengque%1, xuanze%1youxiao, shitixuanze%1").arg(i + 1);
        values << q.correct[i] << 1 << rtf(QStringLiteral("选项%1").arg(i + 1));
    }
    QStringList marks;
    // One mark per value: 12 fixed ones and 3 for each of 6 options make 30.
    for (int i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    Db::exec(QStringLiteral("insert into shiti (") + columns + QStringLiteral(") values (") +
                 marks.join(QLatin1Char(',')) + QStringLiteral(")"),
             values);
}

// A membership row of the question in the paper at that position.
inline void addToPaper(const QString& paper, const Question& q, double position)
{
    // The row id is built from both ids: paper p1 and question q1 give m-p1-q1. Adding a question
    // twice to one paper would repeat it. Points and flags are stored here again, so passing a
    // changed Question makes the paper differ from the bank.
    QVariantList values{QVariant(QStringLiteral("m-%1-%2").arg(paper, q.id)),
                        QVariant(paper),
                        QVariant(q.id),
                        QVariant(position),
                        QVariant(q.perChoice),
                        QVariant(q.deduction),
                        QVariant(q.total),
                        QVariant(QStringLiteral("说明") + q.id)};
    for (int flag : q.correct)
        values << flag;
    Db::exec(
        QStringLiteral("insert into shijuan (id, shitimuluid, shitiid, paixu, "
                       "meigexuanzedefen, meigecuowujianfen, zongdefen, timushuoming, "
                       "shifouzhengque1, shifouzhengque2, shifouzhengque3, shifouzhengque4, "
                       "shifouzhengque5, shifouzhengque6) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        values);
}

inline void addQuestion(const QString& paper, const Question& q, double position)
{
    addToBank(q);
    addToPaper(paper, q, position);
}

inline int count(const QString& sql, const QVariantList& values = {})
{
    // A result that is null or not a number counts as 0.
    return Db::scalar(sql, values).toInt();
}

// The paper's membership positions, in position order.
inline QList<double> positions(const QString& paper)
{
    RecordsetPtr rs = OpenRecordset(
        QStringLiteral("select paixu from shijuan where shitimuluid = ? order by paixu"), {paper});
    // Kept as double because addToPaper accepts positions such as 1.5; rounding would hide them. A
    // paper without questions gives an empty list.
    QList<double> out;
    for (int row = 0; row < rs->RecordCount(); ++row)
        out << rs->valueAt(row, 0).toDouble();
    return out;
}

// The question editor on the paper, as the paper windows open it.
inline std::unique_ptr<inputshiti> openEditor(const QString& paper)
{
    // The caller owns the editor and must declare it after the Session. Otherwise the Session
    // would delete the window first and the unique_ptr a second time.
    auto editor = std::make_unique<inputshiti>();
    editor->shitimiaoshu->setText(QStringLiteral("期中数学"));
    editor->kebie->setText(QStringLiteral("数学"));
    editor->shitimuluid->setText(paper);
    editor->nianji->setText(QStringLiteral("初二"));
    editor->show();
    // Called last, when the paper's number is already in shitimuluid and the window is shown.
    editor->MyConndb();
    return editor;
}

// Types the text into the focused widget as a keyboard does: plain ASCII as
// key presses, Chinese as an input method commits it.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        // For "A题" the widget gets a key click for A and then a commit event for 题, which no plain
        // key press could produce.
        if (ch.unicode() < 128) {
            QTest::keyClick(widget, char(ch.unicode()));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QApplication::sendEvent(widget, &commit);
        }
    }
}

// Replaces a field's content as the author would: select all, type.
inline void typeInto(QWidget* field, const QString& text)
{
    // Selecting and deleting go through the field's own key handling, unlike setText(). An empty
    // text leaves the field empty.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    typeText(field, text);
}

} // namespace BankFixture
