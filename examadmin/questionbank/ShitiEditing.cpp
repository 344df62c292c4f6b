/*
 * Keeps two recordsets in step: the shijuan rows of one paper and the single shiti row that the
 * current one of them names. Opening a paper or moving within it does not fetch the question;
 * readQuestion does, and has to run before shown or save for the two rows to belong together.
 * shown merges both rows into a QuestionContent; save and addNew split one up again, question row
 * first and membership row second, in one transaction. Marks, position, instruction and right
 * answers are written to both tables, but shown takes the right answers from the question row and
 * the other three from the membership row.
 */
#include "examadmin/questionbank/ShitiEditing.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/IncomingFile.h"
#include "common/util/Messages.h"
#include "common/util/NewId.h"
#include "examadmin/questionbank/QuestionBank.h"

namespace {

// Array indexes start at 0 and column numbers at 1: ("shifouzhengque", 0) gives "shifouzhengque1"
// and index 5 gives "shifouzhengque6".
QString indexed(const char* stem, int i)
{
    return QString::fromLatin1(stem) + QString::number(i + 1);
}

// Relies on no question having the id "0". The set then has the table's columns but no rows, which
// is what addNew needs to append to.
RecordsetPtr emptyQuestion()
{
    return OpenRecordset(QStringLiteral("select * from shiti where id = ?"), {QStringLiteral("0")});
}

// The marks, position, instruction and right answers, which a question
// and its membership row of a paper both hold.
void writeMarks(Recordset& row, const QuestionContent& c)
{
    row.setField(QStringLiteral("meigexuanzedefen"), c.meigexuanzedefen);
    row.setField(QStringLiteral("meigecuowujianfen"), c.meigecuowujianfen);
    row.setField(QStringLiteral("zongdefen"), c.zongdefen);
    row.setField(QStringLiteral("paixu"), c.paixu);
    row.setField(QStringLiteral("timushuoming"), c.timushuoming);
    for (int i = 0; i < 6; ++i)
        row.setField(indexed("shifouzhengque", i), c.zhengque[i]);
}

} // namespace

void ShitiEditing::open(const QString& paperId)
{
    m_paperId = paperId;
    // The id as second sort key gives rows of equal paixu a fixed order, so row indexes mean the
    // same after the list is read again.
    m_members = OpenRecordset(
        QStringLiteral("select * from shijuan where shitimuluid = ? order by paixu, id"),
        {paperId});
    m_question = emptyQuestion();
    // A missing question is a finding of readQuestion, and nothing has been looked up for the new
    // list yet.
    m_questionMissing = false;
    if (!isEmpty())
        m_members->MoveLast();
}

bool ShitiEditing::isEmpty() const
{
    // Before the first open m_members is null, which counts as empty; index, moveTo and
    // lastPosition depend on this test before they touch the set.
    return !m_members || m_members->RecordCount() == 0;
}

int ShitiEditing::count() const
{
    return m_members ? m_members->RecordCount() : 0;
}

int ShitiEditing::index() const
{
    return isEmpty() ? -1 : m_members->position();
}

void ShitiEditing::moveTo(int index)
{
    if (isEmpty())
        return;
    // With 5 rows, -3 goes to row 0 and 9 to row 4. Without rows the upper bound would be -1,
    // below the lower one, hence the return above. m_question still holds the previous question
    // afterwards.
    m_members->moveTo(qBound(0, index, count() - 1));
}

// Needs a current membership row. The old question set is replaced even when the id finds nothing,
// so m_question is then empty and the flag tells why.
bool ShitiEditing::readQuestion()
{
    m_question = OpenRecordset(QStringLiteral("select * from shiti where id = ?"),
                               {m_members->Fields(QStringLiteral("shitiid")).toString()});
    m_questionMissing = m_question->RecordCount() == 0;
    return !m_questionMissing;
}

// Needs a current membership row. nianji, kebie and shitimiaoshu are not filled here although
// writeQuestion stores them, so a caller that hands the result to save has to set them first.
QuestionContent ShitiEditing::shown() const
{
    QuestionContent c;
    const Recordset& m = *m_members;
    c.shitimuluid = m_paperId;
    c.shitiid = m.Fields(QStringLiteral("shitiid")).toString();
    c.meigexuanzedefen = m.Fields(QStringLiteral("meigexuanzedefen")).toDouble();
    c.meigecuowujianfen = m.Fields(QStringLiteral("meigecuowujianfen")).toDouble();
    c.zongdefen = m.Fields(QStringLiteral("zongdefen")).toDouble();
    c.paixu = m.Fields(QStringLiteral("paixu")).toDouble();
    c.timushuoming = m.Fields(QStringLiteral("timushuoming")).toString();
    // Covers a question that was looked up and not found, and one not looked up since open. Both
    // return the membership half, with the question's fields at their defaults.
    if (m_questionMissing || m_question->RecordCount() == 0)
        return c;
    const Recordset& q = *m_question;
    c.shitileixing = q.Fields(QStringLiteral("shitileixing")).toString();
    c.shitineirong = QuestionBank::richText(q, QStringLiteral("shitineirong"));
    for (int i = 0; i < 6; ++i) {
        c.xuanze[i] = QuestionBank::richText(q, indexed("shitixuanze", i));
        c.zhengque[i] = q.Fields(indexed("shifouzhengque", i)).toInt();
        c.youxiao[i] = q.Fields(QStringLiteral("xuanze%1youxiao").arg(i + 1)).toInt();
    }
    c.wendatizhengquedaan = q.Fields(QStringLiteral("wendatizhengquedaan")).toString();
    c.soundExt = q.Fields(QStringLiteral("duomeititype")).toString();
    c.duomeitibofangcishu = q.Fields(QStringLiteral("duomeitibofangcishu")).toDouble();
    c.ceshizhishidian = q.Fields(QStringLiteral("ceshizhishidian")).toString();
    return c;
}

// The sound file's bytes into the question. A file that is gone, empty or
// larger than the sounds' limit (looked at before it is read) is reported
// and leaves the question's sound as it was.
void ShitiEditing::writeSound(Recordset& q, const QString& path)
{
    const IncomingFile::Contents sound = IncomingFile::read(path, IncomingFile::Kind::Sound);
    if (!sound.problem.isEmpty())
        Messages::show(sound.problem, QString(), Messages::Icon::Warning);
    else if (sound.bytes.isEmpty())
        Messages::show(path + QStringLiteral(" 无 内 容 或 不 存 在 !"));
    else
        q.setField(QStringLiteral("duomeiti"), sound.bytes);
}

// Fills the current row of m_question: the existing question for save, the row just appended for
// addNew. Both call it inside their transaction. Author and time are overwritten on each save, so
// chutilaoshi and chutiriqi tell of the last save, not of the creation.
void ShitiEditing::writeQuestion(const QuestionContent& c, const QString& author,
                                 const QDateTime& now)
{
    Recordset& q = *m_question;
    q.setField(QStringLiteral("nianji"), c.nianji);
    q.setField(QStringLiteral("kebie"), c.kebie);
    q.setField(QStringLiteral("shitimiaoshu"), c.shitimiaoshu);
    q.setField(QStringLiteral("shitineirong"), c.shitineirong);
    for (int i = 0; i < 6; ++i)
        q.setField(indexed("shitixuanze", i), c.xuanze[i]);
    // An empty path means no new file was chosen; the duomeiti column is then not touched and the
    // stored sound survives the save.
    if (!c.soundFile.isEmpty())
        writeSound(q, c.soundFile);
    q.setField(QStringLiteral("duomeititype"), c.soundExt);
    q.setField(QStringLiteral("duomeitibofangcishu"), c.duomeitibofangcishu);
    q.setField(QStringLiteral("wendatizhengquedaan"), c.wendatizhengquedaan);
    writeMarks(q, c);
    q.setField(QStringLiteral("shitileixing"), c.shitileixing);
    q.setField(QStringLiteral("chutiriqi"), now);
    q.setField(QStringLiteral("chutilaoshi"), author);
    q.setField(QStringLiteral("ceshizhishidian"), c.ceshizhishidian);
    for (int i = 0; i < 6; ++i)
        q.setField(QStringLiteral("xuanze%1youxiao").arg(i + 1), c.youxiao[i]);
    q.Update();
}

// The id comes from the content, so it must already name the row in m_question; otherwise the
// membership row would point to another question.
void ShitiEditing::writeMembership(const QuestionContent& c)
{
    Recordset& m = *m_members;
    m.setField(QStringLiteral("shitimuluid"), c.shitimuluid);
    m.setField(QStringLiteral("shitiid"), c.shitiid);
    writeMarks(m, c);
    m.Update();
}

void ShitiEditing::save(const QuestionContent& content, const QString& author, const QDateTime& now)
{
    // A failure rolls back, and the rollback puts both rows back as they
    // were read. When another teacher saved the question in between, both
    // rows are read again: the fields keep what this teacher typed, and
    // saving once more writes it over the other's version.
    const QString memberId = m_members->Fields(QStringLiteral("id")).toString();
    try {
        Db::Transaction step(m_members->connection());
        writeQuestion(content, author, now);
        writeMembership(content);
        step.commit();
    } catch (const DbError& error) {
        // The transaction object is destroyed on leaving the try block, so the rollback is over
        // before the rows are read again.
        if (error.kind() == DbError::Kind::RowChanged)
            readAgainAt(memberId);
        // Passed on even after a fresh read, because the content has not been written and the
        // caller has to know.
        throw;
    }
}

void ShitiEditing::addNew(QuestionContent& content, const QString& author, const QDateTime& now)
{
    // The question shown stays when the new one cannot be written; the
    // rollback takes the new rows out of both sets.
    RecordsetPtr shown = m_question;
    const bool shownMissing = m_questionMissing;
    try {
        Db::Transaction step(m_members->connection());
        m_members->AddNew();
        m_members->setField(QStringLiteral("id"), NewId());
        content.shitiid = NewId();
        // A set of its own for the new row leaves the old question's set untouched, ready to be
        // put back on failure.
        m_question = emptyQuestion();
        m_questionMissing = false;
        m_question->AddNew();
        m_question->setField(QStringLiteral("id"), content.shitiid);
        writeQuestion(content, author, now);
        // The insert draws a fresh id when another machine took this one.
        content.shitiid = m_question->Fields(QStringLiteral("id")).toString();
        // Has to follow writeQuestion, since the question's id is final only after its insert.
        writeMembership(content);
        step.commit();
    } catch (const DbError&) {
        // The rollback works on rows, not on these members, so both are put back by hand.
        m_question = shown;
        m_questionMissing = shownMissing;
        throw;
    }
}

// Finds the row by id because its index may have shifted. If the row itself was deleted, nothing
// matches and the last row, made current by open, stays current.
void ShitiEditing::readAgainAt(const QString& memberId)
{
    open(m_paperId);
    for (int row = 0; row < count(); ++row) {
        if (m_members->valueAt(row, m_members->columnIndex(QStringLiteral("id"))).toString() ==
            memberId) {
            m_members->moveTo(row);
            break;
        }
    }
    if (!isEmpty())
        readQuestion();
}

void ShitiEditing::removeCurrent()
{
    // Taken before the delete, which shifts the rows. Deleting row 2 of 5 leaves 4, and qMin(2, 3)
    // stays on 2, the former row 3; deleting row 4 gives qMin(4, 3), the new last row.
    // readQuestion has to follow, as m_question still holds the removed row's question.
    const int at = index();
    m_members->Delete();
    if (!isEmpty())
        m_members->moveTo(qMin(at, count() - 1));
}

double ShitiEditing::lastPosition() const
{
    if (isEmpty())
        return 0;
    // Reads by row number, so the current row does not move.
    return m_members->valueAt(count() - 1, m_members->columnIndex(QStringLiteral("paixu")))
        .toDouble();
}
