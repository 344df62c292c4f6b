/*
 * Turns a failed database call into two texts: a Chinese sentence for the user and an English line
 * for the log. message() logs technicalText() first, then picks a meaning, an outcome and advice
 * by the error's kind and joins them into one sentence. Reasons the program wrote itself may reach
 * the user, while an engine's words containing Latin letters stay in the log. tableOf() works
 * apart from this, taking a table name from SQL text.
 */
#include "common/db/DbError.h"

#include <QDebug>
#include <QRegularExpression>

namespace {

const char* kindName(DbError::Kind kind)
{
    switch (kind) {
    case DbError::Kind::DuplicateKey:
        return "duplicate key";
    case DbError::Kind::Busy:
        return "busy";
    case DbError::Kind::Conflict:
        return "conflict";
    case DbError::Kind::OutOfLocks:
        return "out of locks";
    case DbError::Kind::ConnectionLost:
        return "connection lost";
    case DbError::Kind::RowChanged:
        return "row changed";
    case DbError::Kind::Other:
        break;
    }
    return "other";
}

// A reason this program wrote itself for the user ("本次考试的成绩纪录已被
// 删除"), as opposed to an engine's words: it holds no Latin letter.
bool isOwnWords(const QString& reason)
{
    // A blank reason does not count as own words, so message() falls back to its general sentence
    // instead of showing nothing.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    return !reason.trimmed().isEmpty() && !reason.contains(latin);
}

// Own words without their closing punctuation, for going on with an outcome.
QString ownWords(const QString& reason)
{
    QString text = reason.trimmed();
    // Strips any run of trailing Chinese full stops (0x3002) and commas (0xFF0C), since message()
    // adds its own: "已被删除。" becomes "已被删除".
    while (text.endsWith(QChar(0x3002)) || text.endsWith(QChar(0xFF0C)))
        text.chop(1);
    return text;
}

// What a failure means, what became of the work when the caller does not
// say, and what the user can do.
struct Said
{
    QString meaning;
    QString outcome;
    QString advice;
};

} // namespace

// what() holds only table and reason, as UTF-8; a record named later through setRecord() appears
// in message() and technicalText() but not there.
DbError::DbError(const QString& table, const QString& reason, const QString& statement, Kind kind)
    : std::runtime_error(
          QString(QStringLiteral("table ") + table + QStringLiteral(": ") + reason).toStdString()),
      m_table(table), m_reason(reason), m_statement(statement), m_kind(kind)
{
}

QString DbError::message(const QString& outcome) const
{
    qWarning().noquote() << technicalText();

    const QString notDone = QStringLiteral("这一步没有完成");
    const QString notSaved = QStringLiteral("没有保存");
    const QString later = QStringLiteral("请稍后再试。");
    Said said;
    switch (m_kind) {
    case Kind::Busy:
    case Kind::Conflict:
        said = {QStringLiteral("数据库正被其他计算机使用"), notDone, later};
        break;
    case Kind::OutOfLocks:
        said = {QStringLiteral("数据库服务器同时处理的工作太多"), notDone, later};
        break;
    case Kind::ConnectionLost:
        said = {QStringLiteral("与数据库服务器的连接已断开"), notDone,
                QStringLiteral("请检查网络连接后再试。")};
        break;
    case Kind::DuplicateKey:
        said = {m_record.isEmpty() ? QStringLiteral("已经有相同编号的记录")
                                   : m_record + QStringLiteral(" 已经存在"),
                notSaved, QString()};
        break;
    case Kind::RowChanged:
        // A record named by the caller takes precedence over own words. Own words bring no default
        // outcome, so only one passed by the caller follows them.
        if (m_record.isEmpty() && isOwnWords(m_reason))
            said = {ownWords(m_reason), QString(), QString()};
        else
            said = {
                (m_record.isEmpty() ? QStringLiteral("这条记录") : m_record + QLatin1Char(' ')) +
                    QStringLiteral("在读出之后已被其他用户修改或删除"),
                notSaved, QString()};
        break;
    case Kind::Other:
        if (isOwnWords(m_reason))
            said = {ownWords(m_reason), QString(), QString()};
        else
            said = {QStringLiteral("数据库拒绝了这一步操作"), QStringLiteral("没有保存任何内容"),
                    QStringLiteral("详细原因已写入程序日志。")};
        break;
    }
    const QString result = outcome.isEmpty() ? said.outcome : outcome;
    QString text = said.meaning;
    if (!result.isEmpty())
        text += QChar(0xFF0C) + result;
    // Advice texts end with their own full stop, so one is added only without advice. Busy with no
    // outcome given yields "数据库正被其他计算机使用，这一步没有完成，请稍后再试。"
    if (said.advice.isEmpty())
        return text + QChar(0x3002);
    return text + QChar(0xFF0C) + said.advice;
}

QString DbError::technicalText() const
{
    QString text = QStringLiteral("database failure (%1), table %2: %3")
                       .arg(QLatin1String(kindName(m_kind)), m_table, m_reason.trimmed());
    if (!m_record.isEmpty())
        text += QStringLiteral("; record: ") + m_record;
    if (!m_statement.isEmpty())
        text += QStringLiteral("; statement: ") + m_statement;
    return text;
}

QString DbError::tableOf(const QString& sql)
{
    // The word boundary keeps a column such as date_from from being taken for the keyword. "INSERT
    // INTO teacher (id)" gives "teacher".
    static const QRegularExpression re(
        QStringLiteral("\\b(?:from|into|update|table)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("?");
}
