/*
 * Collects conditions and their values, then joins them to a given select. Each condition is
 * appended together with its value, which keeps the ? marks and the bound values in the same
 * order. The SQL text is built anew on every call, so a filter can be extended after it was
 * opened.
 */
#include "common/db/SqlFilter.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/Schema.h"

#include <QRegularExpression>

SqlFilter::SqlFilter(const QString& select) : m_select(select) {}

void SqlFilter::requireIdentifier(const QString& column)
{
    // Column names come from the program, never from the user; anything
    // else is a programming error caught here rather than sent to SQL.
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    if (!re.match(column).hasMatch())
        throw DbError(QStringLiteral("?"), QStringLiteral("不是字段名：") + column);
}

QString SqlFilter::escapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar ch : text) {
        // The backslash is escaped as well, or a typed one would change the meaning of the
        // character after it: 5%_ becomes 5\%\_.
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}

SqlFilter& SqlFilter::contains(const QString& column, const QString& text)
{
    requireIdentifier(column);
    // SQLite's LIKE has no escape character unless the statement names one.
    m_conditions << column + QStringLiteral(" LIKE ? ESCAPE '\\'");
    m_values << QVariant(QStringLiteral("%") + escapeLike(text) + QStringLiteral("%"));
    return *this;
}

SqlFilter& SqlFilter::equals(const QString& column, const QVariant& value)
{
    requireIdentifier(column);
    m_conditions << column + QStringLiteral(" = ?");
    m_values << value;
    return *this;
}

SqlFilter& SqlFilter::dateRange(const QString& column, const QDate& from, const QDate& to)
{
    requireIdentifier(column);
    if (from.isValid()) {
        m_conditions << column + QStringLiteral(" >= ?");
        m_values << from.startOfDay().toString(Schema::dateTimeFormat());
    }
    if (to.isValid()) {
        m_conditions << column + QStringLiteral(" < ?");
        // The upper bound is the start of the next day, exclusive: up to 5 March becomes "< 6
        // March 00:00", which takes in every time on the 5th.
        m_values << to.addDays(1).startOfDay().toString(Schema::dateTimeFormat());
    }
    return *this;
}

SqlFilter& SqlFilter::orderBy(const QString& columns)
{
    // "kebie, id desc" is checked as kebie and id. An "asc" suffix or an empty part fails the
    // check and throws.
    for (const QString& part : columns.split(QLatin1Char(','))) {
        QString column = part.trimmed();
        if (column.endsWith(QLatin1String(" desc"), Qt::CaseInsensitive))
            column.chop(5);
        requireIdentifier(column.trimmed());
    }
    m_orderBy = columns;
    return *this;
}

QString SqlFilter::sql() const
{
    // The clauses go at the end, so the select must not bring its own where or order by.
    QString sql = m_select;
    if (!m_conditions.isEmpty())
        sql += QStringLiteral(" where ") + m_conditions.join(QStringLiteral(" and "));
    if (!m_orderBy.isEmpty())
        sql += QStringLiteral(" order by ") + m_orderBy;
    return sql;
}

RecordsetPtr SqlFilter::open() const
{
    return OpenRecordset(sql(), m_values);
}

RecordsetPtr SqlFilter::openList(const QStringList& listed) const
{
    return Recordset::openList(Db::SharedConnection(), sql(), m_values, listed);
}
