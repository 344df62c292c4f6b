#include "common/db/DbError.h"

#include <QRegularExpression>

DbError::DbError(const QString& table, const QString& reason, const QString& statement, Kind kind)
    : std::runtime_error(
          QString(QStringLiteral("table ") + table + QStringLiteral(": ") + reason).toStdString()),
      m_table(table), m_reason(reason), m_statement(statement), m_kind(kind)
{
}

QString DbError::message() const
{
    QString reason = m_reason;
    // The failures a user meets, said plainly.
    switch (m_kind) {
    case Kind::Busy:
    case Kind::Conflict:
        reason = QStringLiteral("数据库正被其他计算机使用，请稍后再试（") + m_reason +
                 QStringLiteral("）");
        break;
    case Kind::DuplicateKey:
        reason = QStringLiteral("已经有相同编号的记录（") + m_reason + QStringLiteral("）");
        break;
    case Kind::OutOfLocks:
        reason = QStringLiteral("数据库服务器同时处理的工作太多，请稍后再试（") + m_reason +
                 QStringLiteral("）");
        break;
    case Kind::ConnectionLost:
        reason = QStringLiteral("与数据库服务器的连接已断开（") + m_reason + QStringLiteral("）");
        break;
    case Kind::Other:
        break;
    }
    return QStringLiteral("数据库操作失败。\n数据表：") + m_table + QStringLiteral("\n原因：") +
           reason;
}

QString DbError::tableOf(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral("\\b(?:from|into|update|table)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("?");
}
