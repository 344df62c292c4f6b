#include "common/db/DbError.h"

#include <QRegularExpression>

DbError::DbError(const QString& table, const QString& reason, const QString& statement)
    : std::runtime_error(
          QString(QStringLiteral("table ") + table + QStringLiteral(": ") + reason).toStdString()),
      m_table(table), m_reason(reason), m_statement(statement)
{
}

QString DbError::message() const
{
    return QStringLiteral("数据库操作失败。\n数据表：") + m_table + QStringLiteral("\n原因：") +
           m_reason;
}

QString DbError::tableOf(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral("\\b(?:from|into|update|table)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("?");
}
