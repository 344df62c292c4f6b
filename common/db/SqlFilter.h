#pragma once

#include "common/db/Recordset.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The conditions of a search form, joined with "and", with every typed value
// bound as a parameter: no text a user typed ever becomes part of the SQL.
//
//   SqlFilter f(QStringLiteral("select * from shiti"));
//   if (kebieCheck->isChecked()) f.contains(QStringLiteral("kebie"), kebie->currentText());
//   if (f.isEmpty()) ... "请选择至少一个查询项目！"
//   rs = f.open();
class SqlFilter
{
public:
    explicit SqlFilter(const QString& select);

    // column LIKE '%text%', with %, _ and the escape character in the text
    // matched as themselves.
    SqlFilter& contains(const QString& column, const QString& text);
    SqlFilter& equals(const QString& column, const QVariant& value);
    // The dates from `from` up to and including `to` (either may be null:
    // open on that side).
    SqlFilter& dateRange(const QString& column, const QDate& from, const QDate& to);
    SqlFilter& orderBy(const QString& columns);

    bool isEmpty() const { return m_conditions.isEmpty(); }
    QString sql() const;
    const QVariantList& values() const { return m_values; }
    RecordsetPtr open() const;
    // The same as a search's list that reads only these columns with the
    // rows (Recordset::openList).
    RecordsetPtr openList(const QStringList& listed) const;

    // The text with LIKE's wildcards and the escape character escaped.
    static QString escapeLike(const QString& text);

private:
    static void requireIdentifier(const QString& column);

    QString m_select;
    QStringList m_conditions;
    QVariantList m_values;
    QString m_orderBy;
};
