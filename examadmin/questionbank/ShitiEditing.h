#pragma once

#include "common/db/Recordset.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>

// What the question editor's fields hold for one question of a paper.
struct QuestionContent
{
    QString shitimuluid; // the paper
    QString shitiid;     // the question
    QString nianji;
    QString kebie;
    QString shitimiaoshu;
    QString shitileixing;
    QByteArray shitineirong;          // RTF of the question text
    std::array<QByteArray, 6> xuanze; // RTF of choices 1..6
    std::array<int, 6> zhengque{};    // correct-answer marks
    std::array<int, 6> youxiao{};     // offered marks
    double meigexuanzedefen = 0;
    double meigecuowujianfen = 0;
    double zongdefen = 0;
    double paixu = 0;
    double duomeitibofangcishu = 0;
    QString timushuoming;
    QString wendatizhengquedaan;
    QString ceshizhishidian;
    QString soundFile; // a sound file chosen since the question was shown
    QString soundExt;  // duomeititype: empty means no sound
};

// The rows the question editor works on: the membership rows of one paper
// in position order, with a current row, and the question row it names.
// Saving writes the question row and then the membership row as one step;
// a row changed or deleted by someone else since it was read makes the save
// fail with DbError and nothing is written.
class ShitiEditing
{
public:
    // Reads the paper's membership rows (by position) and makes the last
    // one current; with no rows the question row is the empty set.
    void open(const QString& paperId);

    bool isEmpty() const;
    int count() const;
    // The current row's 0-based index, -1 without rows.
    int index() const;
    // Moves to the row of that index, kept within the list.
    void moveTo(int index);

    Recordset& membership() { return *m_members; }

    // Reads the question row the current membership row names; false when
    // it no longer exists in the bank.
    bool readQuestion();
    bool questionMissing() const { return m_questionMissing; }
    Recordset& question() { return *m_question; }

    // The membership row's scoring, position and instructions, and the
    // question row's content, as the editor shows them.
    QuestionContent shown() const;

    // Writes the content into the current question row and membership row.
    void save(const QuestionContent& content, const QString& author, const QDateTime& now);

    // Appends a membership row and a question row with fresh ids at the end
    // of the list and saves the content into both; content.shitiid gets the
    // new question's id.
    void addNew(QuestionContent& content, const QString& author, const QDateTime& now);

    // Deletes the current membership row only; the next row (or the new
    // last one) becomes current.
    void removeCurrent();

    // The position of the paper's last question; 0 without rows.
    double lastPosition() const;

private:
    void writeQuestion(const QuestionContent& content, const QString& author, const QDateTime& now);
    static void writeSound(Recordset& q, const QString& path);
    void writeMembership(const QuestionContent& content);
    void readAgainAt(const QString& memberId);

    QString m_paperId;
    RecordsetPtr m_members;
    RecordsetPtr m_question;
    bool m_questionMissing = false;
};
