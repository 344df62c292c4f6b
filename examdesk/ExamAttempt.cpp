#include "examdesk/ExamAttempt.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/Dialect.h"
#include "common/exam/AttemptScoring.h"
#include "common/util/Clock.h"
#include "common/util/NewId.h"

#include <QSysInfo>

#include <array>

namespace {

// How often a start broken off by the server is tried.
constexpr int kStartRounds = 5;

const QString kFlag = QStringLiteral("shifouzhengque%1");
const QString kTick = QStringLiteral("xuanze%1");

// What the admission reads.
const QString kHasSat =
    QStringLiteral("select count(*) from kaoshichengji where studentid=? and shitimuluid=?");
const QString kAttemptOf = QStringLiteral("select id, jiaojuanshijian, jixuxukeren from "
                                          "kaoshichengji where studentid=? and shitimuluid=?");
const QString kResultRow = QStringLiteral("select * from kaoshichengji where id=?");
const QString kPaper = QStringLiteral("select * from shitimulu where id=?");
const QString kStudent = QStringLiteral("select * from student where id=?");
const QString kMembers =
    QStringLiteral("select * from shijuan where shitimuluid=? order by paixu, shitiid");

// The six column names of each kind, made once: scoring reads them for
// every row of the attempt.
std::array<QString, 6> sixNames(const QString& pattern)
{
    std::array<QString, 6> out;
    for (int i = 0; i < 6; ++i)
        out[i] = pattern.arg(i + 1);
    return out;
}
const std::array<QString, 6> kFlags = sixNames(kFlag);
const std::array<QString, 6> kTicks = sixNames(kTick);
// What an answer row copies from the paper's membership row.
const std::array<QString, 6> kCopied{
    QStringLiteral("shitiid"),          QStringLiteral("timushuoming"),
    QStringLiteral("meigexuanzedefen"), QStringLiteral("meigecuowujianfen"),
    QStringLiteral("zongdefen"),        QStringLiteral("paixu")};

// A number of a row, Null read as 0.
double numberOr0(const QVariant& v)
{
    return v.isValid() ? v.toDouble() : 0.0;
}

bool isOne(const QVariant& v)
{
    return v.isValid() && v.toDouble() == 1.0;
}

} // namespace

QString ExamAttempt::messageFor(Admission admission)
{
    switch (admission) {
    case Admission::AlreadySat:
        return QStringLiteral("你已经参加了本考题的考试！");
    case Admission::PaperDeleted:
        return QStringLiteral("该考试已经被删除！");
    case Admission::NoStudent:
        return QStringLiteral("没有这个学生！");
    case Admission::NoQuestions:
        return QStringLiteral("该试卷没有题目！");
    case Admission::Admitted:
        break;
    }
    return QString();
}

void ExamAttempt::prepareConnection()
{
    // Each step on its own: one the database refuses leaves the others.
    const auto step = [](const auto& run) {
        try {
            run();
        } catch (const DbError&) {
        }
    };
    // Every statement of an exam finds rows by their keys: planned once,
    // here, rather than again in the room's first minute.
    step([] { Dialect::planStatementsOnce(Db::SharedConnection()); });
    // No student or paper has an empty number.
    const QString none;
    step([&] {
        OpenRecordset(kAttemptOf, {none, none});
        OpenRecordset(kPaper, {none});
        OpenRecordset(kStudent, {none});
        OpenRecordset(kMembers, {none});
        openQuestion(none);
        // The table of the answer rows, which the start writes and every
        // move updates: the server looks it up and its indexes now.
        OpenRecordset(QStringLiteral("select * from kaoshijilu where id=?"), {none});
    });
}

RecordsetPtr ExamAttempt::openQuestion(const QVariant& questionId)
{
    return OpenWholeRecordset(QStringLiteral("select * from shiti where id=?"), {questionId});
}

ExamAttempt::Admission ExamAttempt::admit(const QString& studentNumber, const QString& paperNumber)
{
    m_studentNumber = studentNumber;
    m_paperNumber = paperNumber;
    // Any earlier attempt at the paper blocks, whatever its state, unless a
    // teacher allowed it to go on; results entered by hand have an empty
    // paper and block nothing.
    m_resumeId.clear();
    const RecordsetPtr earlier = OpenRecordset(kAttemptOf, {studentNumber, paperNumber});
    if (earlier->RecordCount() > 0) {
        if (earlier->Fields(QStringLiteral("jiaojuanshijian")).isValid() ||
            earlier->Fields(QStringLiteral("jixuxukeren")).toString().isEmpty())
            return Admission::AlreadySat;
        m_resumeId = earlier->Fields(QStringLiteral("id")).toString();
    }
    m_paper = OpenRecordset(kPaper, {paperNumber});
    if (m_paper->RecordCount() == 0)
        return Admission::PaperDeleted;
    m_student = OpenRecordset(kStudent, {studentNumber});
    if (m_student->RecordCount() == 0)
        return Admission::NoStudent;
    // The paper's questions, which the start copies into the answer rows.
    m_members = OpenRecordset(kMembers, {paperNumber});
    if (m_members->RecordCount() == 0)
        return Admission::NoQuestions;
    return Admission::Admitted;
}

bool ExamAttempt::hasSat() const
{
    return Db::scalar(kHasSat, {m_studentNumber, m_paperNumber}).toInt() > 0;
}

ExamAttempt::Admission ExamAttempt::start(const QDateTime& now)
{
    for (int round = 1;; ++round) {
        try {
            return isResume() ? resume(now) : writeStart(now);
        } catch (const DbError& e) {
            // Machines of a room starting in the same second draw ids of the
            // same second; on the server two such starts can wait for each
            // other, and the server then breaks one off. Nothing of it was
            // written: it starts again.
            if (round < kStartRounds && e.kind() == DbError::Kind::Conflict)
                continue;
            // Another machine admitted the same student to the same paper in
            // the same moment: the database's key refused this second attempt.
            if (hasSat())
                return Admission::AlreadySat;
            throw;
        }
    }
}

ExamAttempt::Admission ExamAttempt::writeStart(const QDateTime& now)
{
    // The result row, the answer rows, or nothing. The admission checked
    // that the student has not sat the paper; the database's key on
    // student and paper refuses the result row of a second attempt that
    // began since (start() then gives AlreadySat), so the check is not
    // made again here, where every statement of a room's first minute counts.
    Db::Transaction transaction;

    RecordsetPtr result = NewRowsRecordset(QStringLiteral("kaoshichengji"));
    result->AddNew();
    result->setField(QStringLiteral("Id"), NewId());
    result->setField(QStringLiteral("studentid"), m_studentNumber);
    result->setField(QStringLiteral("shitimuluid"), m_paperNumber);
    result->setField(QStringLiteral("shitimiaoshu"),
                     m_paper->Fields(QStringLiteral("shitimiaoshu")));
    result->setField(QStringLiteral("kaoshikemu"), m_paper->Fields(QStringLiteral("timukebie")));
    result->setField(QStringLiteral("kaoshijibie"), QStringLiteral("学校级"));
    result->setField(QStringLiteral("kaoshileixing"),
                     m_paper->Fields(QStringLiteral("kaoshileixing")));
    result->setField(QStringLiteral("kaoshifaqidanwei"),
                     m_paper->Fields(QStringLiteral("kaoshifaqidanwei")));
    result->setField(QStringLiteral("kaoshizhixingdanwei"),
                     m_paper->Fields(QStringLiteral("kaoshizhixingdanwei")));
    result->setField(QStringLiteral("kaoshichengjipaiming"), 0);
    result->setField(QStringLiteral("KaoShichengJi"), 0);
    result->setField(QStringLiteral("kaoshirennianji"),
                     m_student->Fields(QStringLiteral("nianji")));
    result->setField(QStringLiteral("kaoshirenbanji"), m_student->Fields(QStringLiteral("banji")));
    result->setField(QStringLiteral("kaoshishijian"), now);
    result->setField(QStringLiteral("kaoshishuoming"), QString(QLatin1String("")));
    result->setField(QStringLiteral("shifoupingjuan"), QStringLiteral("否"));
    result->setField(QStringLiteral("jiqiming"), machineName());
    result->setField(QStringLiteral("zuihoulianxi"), now);
    result->setField(QStringLiteral("dangqiantimu"), 1);
    result->setField(QStringLiteral("yidatishu"), 0);
    result->setField(QStringLiteral("jixuxukeren"), QString(QLatin1String("")));
    result->Update();
    // The id as written: a fresh one when another machine took the first.
    m_attemptId = result->Fields(QStringLiteral("id")).toString();
    // The result row is the attempt's own as well: the hand-in writes its
    // total by id, leaving every other column as anyone left it.
    result->setWritesById(true);

    // The rows written are the attempt's own: no one else may change them
    // while it runs, so they are written by id. The set that wrote them
    // holds them in the paper's order (equal positions by question) and
    // serves the exam without reading them again.
    RecordsetPtr answers = NewRowsRecordset(QStringLiteral("kaoshijilu"));
    answers->setWritesById(true);
    // Columns by index: the loop runs once per question.
    const Recordset& from = *m_members;
    Recordset& to = *answers;
    std::array<std::pair<int, int>, 12> copied; // member column -> answer column
    for (size_t i = 0; i < kCopied.size(); ++i)
        copied[i] = {from.columnIndex(kCopied[i]), to.columnIndex(kCopied[i])};
    for (size_t i = 0; i < 6; ++i)
        copied[6 + i] = {from.columnIndex(kFlags[i]), to.columnIndex(kFlags[i])};
    const int id = to.columnIndex(QStringLiteral("id"));
    const int attempt = to.columnIndex(QStringLiteral("kaoshiID"));
    const int student = to.columnIndex(QStringLiteral("studentid"));
    const int paper = to.columnIndex(QStringLiteral("shitimuluid"));
    const int text = to.columnIndex(QStringLiteral("wendatidaan"));
    std::array<int, 6> ticks;
    for (size_t i = 0; i < 6; ++i)
        ticks[i] = to.columnIndex(kTicks[i]);
    // The values each answer row starts with; copied values that are Null
    // stay Null, as a column left out of the new row.
    QVector<QVariant> row(to.fieldCount());
    row[attempt] = m_attemptId;
    row[student] = m_studentNumber;
    row[paper] = m_paperNumber;
    for (int tick : ticks)
        row[tick] = 0;
    row[text] = QString(QLatin1String(""));
    QVector<QVector<QVariant>> rows;
    rows.reserve(from.RecordCount());
    for (int k = 0; k < from.RecordCount(); ++k) {
        row[id] = NewId();
        for (const auto& [source, target] : copied)
            row[target] = from.valueAt(k, source);
        rows.append(row);
    }
    to.appendRows(rows);
    transaction.commit();

    m_result = result;
    m_answers = answers;
    m_columns = AnswerColumns(*m_answers);
    m_kept.open(m_attemptId);
    if (m_answers->RecordCount() > 0)
        m_answers->MoveFirst();
    m_startedAt = now;
    m_reportedAt = now;
    m_extraMinutes = 0;
    return Admission::Admitted;
}

ExamAttempt::Admission ExamAttempt::resume(const QDateTime& now)
{
    Db::Transaction transaction;
    // The row is taken before it is read: a second machine going on with the
    // same permission waits here, and then finds it used.
    Db::exec(QStringLiteral("update kaoshichengji set jixuxukeren = jixuxukeren where id=?"),
             {m_resumeId});
    RecordsetPtr result = OpenRecordset(kResultRow, {m_resumeId});
    if (result->RecordCount() == 0 || result->Fields(QStringLiteral("jiaojuanshijian")).isValid() ||
        result->Fields(QStringLiteral("jixuxukeren")).toString().isEmpty())
        return Admission::AlreadySat;
    const QString allowedBy = result->Fields(QStringLiteral("jixuxukeren")).toString();
    result->setWritesById(true);
    result->setField(QStringLiteral("jixuxukeren"), QString(QLatin1String("")));
    result->setField(QStringLiteral("jiqiming"), machineName());
    result->setField(QStringLiteral("zuihoulianxi"), now);
    result->Update();
    Db::exec(QStringLiteral("insert into kaoshicaozuo (id, kaoshiID, caozuo, caozuoren, "
                            "caozuoshijian, shuoming) values (?, ?, ?, ?, ?, ?)"),
             {NewId(), m_resumeId, QStringLiteral("继续考试"), allowedBy, now,
              QStringLiteral("在%1上继续").arg(machineName())});
    RecordsetPtr answers = OpenRecordset(
        QStringLiteral("select * from kaoshijilu where kaoshiID=? order by paixu, shitiid"),
        {m_resumeId});
    answers->setWritesById(true);
    transaction.commit();

    m_result = result;
    m_answers = answers;
    m_columns = AnswerColumns(*m_answers);
    m_attemptId = m_resumeId;
    // What this machine kept when it lost the server last time shows again
    // and is stored by storeKept().
    m_kept.open(m_attemptId);
    m_startedAt = result->Fields(QStringLiteral("kaoshishijian")).toDateTime();
    m_extraMinutes = numberOr0(result->Fields(QStringLiteral("jiashifenzhong")));
    m_reportedAt = now;
    // On the question the machine last reported.
    if (m_answers->RecordCount() > 0) {
        m_answers->MoveFirst();
        const int at = int(numberOr0(result->Fields(QStringLiteral("dangqiantimu"))));
        for (int i = 1; i < at && i < m_answers->RecordCount(); ++i)
            m_answers->MoveNext();
    }
    return Admission::Admitted;
}

QString ExamAttempt::machineName()
{
    return QSysInfo::machineHostName();
}

int ExamAttempt::answeredCount() const
{
    if (!m_answers)
        return 0;
    int answered = 0;
    for (int row = 0; row < m_answers->RecordCount(); ++row) {
        bool any = !m_answers->valueAt(row, m_columns.text).toString().isEmpty();
        for (size_t i = 0; i < 6 && !any; ++i)
            any = isOne(m_answers->valueAt(row, m_columns.ticks[i]));
        answered += any ? 1 : 0;
    }
    return answered;
}

bool ExamAttempt::followRoom(const QDateTime& now, bool reportNow)
{
    if (m_attemptId.isEmpty() || m_handedIn)
        return !m_handedIn;
    if (reportNow && (!m_reportedAt.isValid() || m_reportedAt.secsTo(now) >= reportEverySeconds))
        report(now);
    const RecordsetPtr row = OpenRecordset(
        QStringLiteral(
            "select jiashifenzhong, jiaojuanshijian, kaoshichengji from kaoshichengji where id=?"),
        {m_attemptId});
    if (row->RecordCount() == 0)
        return true;
    m_extraMinutes = numberOr0(row->Fields(QStringLiteral("jiashifenzhong")));
    if (!row->Fields(QStringLiteral("jiaojuanshijian")).isValid())
        return true;
    // A teacher ended the attempt: it was scored there.
    m_handedIn = true;
    m_total = numberOr0(row->Fields(QStringLiteral("kaoshichengji")));
    return false;
}

void ExamAttempt::report(const QDateTime& now)
{
    const int position =
        m_answers && !m_answers->isBOF() && !m_answers->isEOF() ? m_answers->position() + 1 : 0;
    Db::exec(QStringLiteral("update kaoshichengji set zuihoulianxi=?, dangqiantimu=?, "
                            "yidatishu=? where id=? and jiaojuanshijian is null"),
             {now, position, answeredCount(), m_attemptId});
    m_reportedAt = now;
}

ExamAttempt::AnswerColumns::AnswerColumns(const Recordset& rows)
{
    for (size_t i = 0; i < 6; ++i)
        ticks[i] = rows.columnIndex(kTicks[i]);
    text = rows.columnIndex(QStringLiteral("wendatidaan"));
    id = rows.columnIndex(QStringLiteral("id"));
}

QString ExamAttempt::currentRowId() const
{
    return m_answers->Fields(m_columns.id).toString();
}

ExamAttempt::Answer ExamAttempt::storedAnswer() const
{
    if (!m_kept.isEmpty())
        if (const std::optional<Answer> kept = m_kept.answerOf(currentRowId()))
            return *kept;
    Answer answer;
    for (size_t i = 0; i < 6; ++i)
        answer.ticks[i] = isOne(m_answers->Fields(m_columns.ticks[i])) ? 1 : 0;
    answer.text = m_answers->Fields(m_columns.text).toString();
    return answer;
}

void ExamAttempt::writeCurrent(const Answer& answer)
{
    for (size_t i = 0; i < 6; ++i)
        m_answers->setField(m_columns.ticks[i], answer.ticks[i]);
    m_answers->setField(m_columns.text, answer.text);
    try {
        m_answers->Update();
    } catch (const DbError&) {
        // The row keeps what the database holds; the answer is kept apart.
        m_answers->CancelUpdate();
        throw;
    }
}

void ExamAttempt::SaveCurrentData(const Answer& onScreen)
{
    // A machine that dies while the database takes the answer loses what a
    // machine that dies between two ticks of the clock loses: the typing of
    // the last seconds. Only an answer the database refused is kept.
    const QString row = currentRowId();
    try {
        writeCurrent(onScreen);
    } catch (const DbError&) {
        m_kept.keep(row, onScreen);
        throw;
    }
    m_kept.stored(row, onScreen);
}

void ExamAttempt::keep(const Answer& onScreen)
{
    if (m_handedIn || !m_answers || m_answers->isBOF() || m_answers->isEOF() ||
        storedAnswer() == onScreen)
        return;
    m_kept.keep(currentRowId(), onScreen);
}

void ExamAttempt::writeRows(const QMap<QString, Answer>& answers)
{
    if (answers.isEmpty())
        return;
    const int at = m_answers->position();
    const auto back = [&] {
        if (at >= 0 && at < m_answers->RecordCount())
            m_answers->moveTo(at);
    };
    try {
        for (int row = 0; row < m_answers->RecordCount(); ++row) {
            const auto it = answers.constFind(m_answers->valueAt(row, m_columns.id).toString());
            if (it == answers.constEnd())
                continue;
            m_answers->moveTo(row);
            writeCurrent(it.value());
        }
    } catch (const DbError&) {
        back();
        throw;
    }
    back();
}

void ExamAttempt::storeKept()
{
    if (m_kept.isEmpty() || !m_answers)
        return;
    const QMap<QString, Answer> kept = m_kept.answers();
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it) {
        writeRows({{it.key(), it.value()}});
        m_kept.stored(it.key(), it.value());
    }
}

bool ExamAttempt::saveIfChanged(const Answer& onScreen)
{
    if (m_handedIn || !m_answers || m_answers->isBOF() || m_answers->isEOF() ||
        storedAnswer() == onScreen)
        return false;
    SaveCurrentData(onScreen);
    return true;
}

double ExamAttempt::score(const std::array<QVariant, 6>& correct,
                          const std::array<QVariant, 6>& ticks, const QVariant& perChoice,
                          const QVariant& deduction)
{
    return AttemptScoring::score(correct, ticks, perChoice, deduction);
}

double ExamAttempt::SumFenShu()
{
    return AttemptScoring::scoreAttempt(m_attemptId, *m_answers);
}

double ExamAttempt::handIn(const Answer& onScreen)
{
    if (m_handedIn)
        return m_total;
    try {
        return handInTransaction(onScreen);
    } catch (const DbError&) {
        keep(onScreen);
        throw;
    }
}

double ExamAttempt::handInTransaction(const Answer& onScreen)
{
    Db::Transaction transaction;
    // A teacher may have ended the attempt from the room monitor: it was
    // handed in there, with the answers stored until then.
    if (Db::scalar(QStringLiteral("select jiaojuanshijian from kaoshichengji where id=?") +
                       Dialect::takingRows(Db::SharedConnection()),
                   {m_attemptId})
            .isValid()) {
        m_handedIn = true;
        m_total = numberOr0(Db::scalar(
            QStringLiteral("select kaoshichengji from kaoshichengji where id=?"), {m_attemptId}));
        return m_total;
    }
    // Every answer not in the database yet goes in with the hand-in; each is
    // let go of on this machine only once the whole hand-in is committed.
    QMap<QString, Answer> kept = m_kept.answers();
    if (m_answers && !m_answers->isBOF() && !m_answers->isEOF() && storedAnswer() != onScreen)
        kept.insert(currentRowId(), onScreen);
    writeRows(kept);
    const double total = SumFenShu();
    m_result->setField(QStringLiteral("KaoShichengJi"), total);
    m_result->setField(QStringLiteral("jiaojuanshijian"), Clock::GetServerTime());
    m_result->setField(QStringLiteral("yidatishu"), answeredCount());
    m_result->Update();
    transaction.commit();
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
        m_kept.stored(it.key(), it.value());
    m_handedIn = true;
    m_total = total;
    return total;
}

QString ExamAttempt::resultText(double total)
{
    // A plain decimal: no separators, no trailing zeros, a minus sign when negative.
    return QStringLiteral("本次考试选择题得分为：") + QString::number(total, 'g', 15);
}
