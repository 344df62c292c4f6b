#include "common/db/DbError.h"

#include "common/db/Dialect.h"

#include <QRegularExpression>

DbError::DbError(const QString& table, const QString& reason, const QString& statement)
    : std::runtime_error(
          QString(QStringLiteral("table ") + table + QStringLiteral(": ") + reason).toStdString()),
      m_table(table), m_reason(reason), m_statement(statement)
{
}

QString DbError::message() const
{
    QString reason = m_reason;
    // The engine's words for the failures a user meets, said plainly.
    if (reason.contains(QLatin1String("database is locked"), Qt::CaseInsensitive) ||
        reason.contains(QLatin1String("busy"), Qt::CaseInsensitive) ||
        Dialect::isPassingConflict(reason))
        reason = QStringLiteral("数据库正被其他计算机使用，请稍后再试（") + m_reason +
                 QStringLiteral("）");
    else if (reason.contains(QLatin1String("UNIQUE constraint"), Qt::CaseInsensitive) ||
             reason.contains(QLatin1String("duplicate key"), Qt::CaseInsensitive))
        reason = QStringLiteral("已经有相同编号的记录（") + m_reason + QStringLiteral("）");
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
