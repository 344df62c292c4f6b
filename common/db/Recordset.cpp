/*
 * Holds query results in memory behind a cursor and writes edits back one row at a time. load()
 * decides whether the SQL is a plain select over one table; if that table has an id column the set
 * keeps its name and can be written, otherwise it can only be read. Edits collect in the current
 * row, and Update() or a cursor move turns them into an INSERT or UPDATE whose WHERE clause checks
 * that the row still holds what was read. Changing methods first call joinTransaction(), so that a
 * rollback can restore the rows and position held before.
 */
#include "common/db/Recordset.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/Dialect.h"
#include "common/util/NewId.h"
#include "common/util/NumberText.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// "select * from <table> [where ... | order by ...]": a set over one table,
// which can be written back when the table has an id column.
const QRegularExpression& singleTableSelect()
{
    // Group 1 is the table name and group 2 the rest with its leading space. "select * from a
    // where x = 1" gives "a" and " where x = 1", while "select * from a, b" or a table with an
    // alias does not match and is read as a join. The dot matches line breaks too, so the
    // condition may run over several lines.
    static const QRegularExpression re(
        QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+([A-Za-z_][A-Za-z0-9_]*)((?:\\s+(?:where|"
                       "order\\s+by)\\b.*)?)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// Tells statements that give rows from those that are only executed. load() leaves the set without
// columns or rows when this is false.
bool isSelect(const QString& sql)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(select|with|pragma)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

// Drops closing semicolons, so "select 1;;" becomes "select 1". singleTableSelect() takes
// everything after the table name as the tail, which load() appends to a statement of its own.
QString stripSemicolon(QString sql)
{
    sql = sql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    return sql;
}

// The kind the schema gives a column name when every table that has it
// agrees.
std::optional<Schema::Kind> schemaKind(const QString& name)
{
    std::optional<Schema::Kind> found;
    for (const Schema::Table& t : Schema::tables()) {
        if (const Schema::Column* col = Schema::column(t, name)) {
            // Two tables that disagree leave the name without a kind, and the callers then fall
            // back on the kind the engine reported.
            if (found && *found != col->kind)
                return std::nullopt;
            found = col->kind;
        }
    }
    return found;
}

} // namespace

RecordsetPtr OpenRecordset(const QString& sql, const QVariantList& values)
{
    return Recordset::open(Db::SharedConnection(), sql, values);
}

RecordsetPtr NewRowsRecordset(const QString& table)
{
    return Recordset::forNewRows(Db::SharedConnection(), table);
}

RecordsetPtr OpenWholeRecordset(const QString& sql, const QVariantList& values)
{
    return Recordset::openWhole(Db::SharedConnection(), sql, values);
}

// The connection is held by address, not owned: every read and write of the set runs through it,
// so it has to outlive them.
Recordset::Recordset(const QSqlDatabase& db) : m_db(db), m_connection(&Db::Connection::of(db)) {}

// An enlisted set is known to the connection by its bare pointer. Without forget() the end of the
// transaction would call transactionEnded() on a destroyed object.
Recordset::~Recordset()
{
    if (m_enlisted)
        m_connection->forget(this);
}

// Takes the snapshot a rollback goes back to, once per transaction. It must run before the caller
// changes anything or takes a reference into m_rows: the detach below moves the rows in use to
// another buffer, and an earlier reference would still point into the remembered one.
void Recordset::joinTransaction()
{
    if (m_enlisted || !m_connection->inTransaction())
        return;
    m_enlisted = m_connection->enlist(this);
    if (m_enlisted) {
        m_before.rows = m_rows;
        m_before.pos = m_pos;
        m_before.currentDeleted = m_currentDeleted;
        // The rows in use get buffers of their own: a row changed from
        // here on is never the remembered one.
        m_rows.detach();
    }
}

// A commit drops the snapshot and keeps the rows as they are. A rollback puts back rows, position
// and deleted mark together, including edits that were pending when the set joined.
void Recordset::transactionEnded(bool committed)
{
    // Cleared before the signals go out, so the set no longer counts as enlisted while their
    // handlers run.
    m_enlisted = false;
    Snapshot before = std::exchange(m_before, {});
    if (committed)
        return;
    m_rows = std::move(before.rows);
    m_pos = before.pos;
    m_currentDeleted = before.currentDeleted;
    // Views follow; this runs while a failed step unwinds, where nothing
    // may throw, and a view that cannot read the rows now reads them when
    // it next shows them.
    try {
        emit rowsReset();
        emit currentChanged(m_pos);
    } catch (...) {
    }
}

RecordsetPtr Recordset::open(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    RecordsetPtr rs(new Recordset(db));
    rs->load(stripSemicolon(sql), values);
    return rs;
}

RecordsetPtr Recordset::openWhole(const QSqlDatabase& db, const QString& sql,
                                  const QVariantList& values)
{
    RecordsetPtr rs(new Recordset(db));
    rs->load(stripSemicolon(sql), values, {}, Reading::Whole);
    return rs;
}

RecordsetPtr Recordset::forNewRows(const QSqlDatabase& db, const QString& table)
{
    RecordsetPtr rs(new Recordset(db));
    const QString sql = QStringLiteral("select * from ") + table;
    // load() takes its path without rows only for SQL that matches this pattern. Any other text
    // would be run as an ordinary select, so it is refused here.
    if (!singleTableSelect().match(sql).hasMatch())
        rs->fail(QStringLiteral("没有这个数据表"), sql);
    rs->load(sql, {}, {}, Reading::NoRows);
    return rs;
}

RecordsetPtr Recordset::openList(const QSqlDatabase& db, const QString& sql,
                                 const QVariantList& values, const QStringList& listed)
{
    RecordsetPtr rs(new Recordset(db));
    rs->load(stripSemicolon(sql), values, listed);
    return rs;
}

// Works out the columns, which of them to leave unread, and whether the set can be written, then
// runs the select. For a writable set "select * from t where a = ?" over the columns id, a and a
// binary b is sent as "SELECT id, a FROM t where a = ?", with b marked lazy and read by
// fetchLazy() on demand.
void Recordset::load(const QString& sql, const QVariantList& values, const QStringList& listed,
                     Reading reading)
{
    if (!isSelect(sql)) {
        Db::exec(m_db, sql, values);
        return;
    }

    QString select = sql;
    const auto m = singleTableSelect().match(sql);
    if (m.hasMatch()) {
        const QString table = m.captured(1);
        // A table of the schema has the schema's columns: every database is
        // brought to the schema when it opens, and the server is not asked
        // for its catalog by every exam machine. Other tables are asked.
        const Schema::Table* known = Schema::table(table);
        QVector<std::pair<QString, Schema::Kind>> tableColumns;
        if (known) {
            for (const Schema::Column& col : known->columns)
                tableColumns.append({col.name, col.kind});
        } else {
            tableColumns = columnsOfTable(table);
        }
        if (tableColumns.isEmpty())
            fail(QStringLiteral("没有这个数据表"), sql);
        const auto isVersion = [](const QString& name) {
            return name.compare(Schema::rowVersionColumn(), Qt::CaseInsensitive) == 0;
        };
        bool versioned = false;
        for (const auto& col : tableColumns)
            versioned = versioned || isVersion(col.first);
        QStringList selected;
        // Unlisted columns may stay unread only when the table has a version column.
        // whereUnchanged() leaves lazy columns out of its comparison, so the version is what
        // reveals that someone else changed one of them.
        const bool onlyListed = !listed.isEmpty() && versioned;
        // The id and the version count as listed whatever the caller passed, since writing a row
        // back needs both.
        const auto isListed = [&](const QString& name) {
            return listed.contains(name, Qt::CaseInsensitive) ||
                   name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 || isVersion(name);
        };
        for (int i = 0; i < tableColumns.size(); ++i) {
            const auto& [name, kind] = tableColumns[i];
            const bool lazy = reading != Reading::Whole &&
                              (kind == Schema::Kind::Binary || (onlyListed && !isListed(name)));
            m_columns.append({name, kind, lazy});
            if (!lazy)
                selected << name;
            if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
                m_idColumn = i;
            if (isVersion(name))
                m_versionColumn = i;
        }
        // No statement is sent for the rows here; the columns alone are enough for appending. The
        // id is required because a set without one gets no table name and could not write.
        if (reading == Reading::NoRows) {
            if (m_idColumn < 0)
                fail(QStringLiteral("没有 id 字段的数据表不能添加记录"), sql);
            m_table = known ? known->name : table;
            indexColumns();
            return;
        }
        // m_table is set only when there is an id. An empty m_table therefore also tells
        // takeRows() that the statement was run as the caller wrote it.
        if (m_idColumn >= 0) {
            m_table = known ? known->name : table;
            select = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) +
                     QStringLiteral(" FROM ") + table + m.captured(2);
        } else {
            // Without an id no row can be found again: read everything, write nothing.
            for (Column& col : m_columns)
                col.lazy = false;
        }
    }

    Db::ResultRows read;
    const Db::StatementResult result = m_connection->run(select, values, &read);
    // m_table may already be set here, and then the error carries that name rather than one taken
    // from the SQL.
    if (!result.ok)
        fail(result, sql);
    takeRows(read);
}

// The condition 1 = 0 yields the column names and kinds without reading a row. A failed statement
// gives an empty list, which load() reports as a missing table.
QVector<std::pair<QString, Schema::Kind>> Recordset::columnsOfTable(const QString& table) const
{
    // A table the schema does not know: its columns as a select without
    // rows gives them.
    QVector<std::pair<QString, Schema::Kind>> columns;
    Db::ResultRows none;
    const QString sql = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1 = 0");
    if (!m_connection->run(sql, {}, &none).ok)
        return columns;
    for (int i = 0; i < none.names.size(); ++i)
        columns.append({none.names[i], schemaKind(none.names[i]).value_or(none.kinds.value(i))});
    return columns;
}

// Fills the exact-case index and the lower-case one that columnIndex() falls back on. Looking up
// with i as the default keeps an earlier entry: for "id" at 0 and again at 3, the second pass
// finds 0 and stores 0 again.
void Recordset::indexColumns()
{
    // The first column of a name wins, as a select with a name twice reads.
    for (int i = 0; i < m_columns.size(); ++i) {
        m_index.insert(m_columns[i].name.toLower(), m_index.value(m_columns[i].name.toLower(), i));
        m_exactIndex.insert(m_columns[i].name, m_exactIndex.value(m_columns[i].name, i));
    }
}

// Moves the values out of the result rather than copying them, so the result's rows are spent
// afterwards. Each row ends up with one value and one change bit per column of the set, lazy
// columns included.
void Recordset::takeRows(Db::ResultRows& result)
{
    const QStringList& names = result.names;
    QVector<QVector<QVariant>>& read = result.rows;
    if (m_columns.isEmpty()) {
        // A join or an expression: the columns are the statement's, their
        // kinds the schema's for names it knows, else the engine's.
        for (int i = 0; i < names.size(); ++i)
            m_columns.append(
                {names[i], schemaKind(names[i]).value_or(result.kinds.value(i)), false});
    }
    indexColumns();
    // Where each column of the set sits in the statement's result (-1:
    // fetched later). The server gives names in its own case.
    QVector<int> source(m_columns.size(), -1);
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].lazy)
            continue;
        // The statement ran unchanged, so column i of the result is column i of the set. Matching
        // by name would go wrong for a join that has the same name twice.
        if (m_table.isEmpty()) {
            source[i] = i;
            continue;
        }
        for (int k = 0; k < names.size() && source[i] < 0; ++k)
            if (names[k].compare(m_columns[i].name, Qt::CaseInsensitive) == 0)
                source[i] = k;
    }
    m_rows.reserve(read.size());
    // Usually the set's columns are the statement's, in its order: each row
    // read becomes the set's row as it is.
    bool same = names.size() == m_columns.size();
    // A single lazy column has source -1 and so rules out the short path, as does any difference
    // in order.
    for (int i = 0; i < m_columns.size() && same; ++i)
        same = source[i] == i;
    for (QVector<QVariant>& values : read) {
        if (same) {
            Row row;
            row.values = std::move(values);
            row.changed.resize(int(m_columns.size()));
            m_rows.append(std::move(row));
            continue;
        }
        Row row;
        row.values.resize(m_columns.size());
        for (int i = 0; i < m_columns.size(); ++i)
            if (source[i] >= 0)
                row.values[i] = std::move(values[source[i]]);
        row.changed.resize(int(m_columns.size()));
        m_rows.append(std::move(row));
    }
    // The cursor starts on the first row; -1 marks an empty set, for which isBOF() and isEOF() are
    // both true.
    m_pos = m_rows.isEmpty() ? -1 : 0;
}

// Always throws. The error names the set's own table when it has one, else the table DbError finds
// in the SQL.
void Recordset::fail(const QString& reason, const QString& sql) const
{
    const QString table = !m_table.isEmpty() ? m_table : DbError::tableOf(sql);
    throw DbError(table, reason, sql);
}

void Recordset::fail(const Db::StatementResult& result, const QString& sql) const
{
    const QString table = !m_table.isEmpty() ? m_table : DbError::tableOf(sql);
    throw DbError(table, result.error, sql, result.kind);
}

bool Recordset::isBOF() const
{
    return m_rows.isEmpty() || m_pos < 0;
}

bool Recordset::isEOF() const
{
    // After the last row is deleted, m_pos equals the row count but the cursor still stands on the
    // deleted row. The end is reached only once MoveNext() has cleared the mark.
    return m_rows.isEmpty() || (m_pos >= m_rows.size() && !m_currentDeleted);
}

int Recordset::columnIndex(const QString& name) const
{
    // Most callers spell a column as it was created; only the others pay
    // for the case-blind lookup.
    const auto exact = m_exactIndex.constFind(name);
    if (exact != m_exactIndex.constEnd())
        return exact.value();
    return m_index.value(name.toLower(), -1);
}

int Recordset::requireColumn(const QString& name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        fail(QStringLiteral("记录集中没有字段“") + name + QStringLiteral("”"));
    return i;
}

// Gives the index of a row that may be read or changed. Right after Delete() m_pos is often a
// valid index, but of the following row, so the deleted mark is tested as well.
int Recordset::requireCurrent() const
{
    if (m_currentDeleted || m_pos < 0 || m_pos >= m_rows.size())
        fail(QStringLiteral("没有当前记录（记录集在开头或末尾，或当前记录已删除）"));
    return m_pos;
}

bool Recordset::isDirty(const Row& row) const
{
    // A new row counts as dirty even with no field set. A row from AddNew() that nobody filled in
    // is therefore still inserted by the next move.
    return row.isNew || row.changed.count(true) > 0;
}

bool Recordset::isEditing() const
{
    return !m_currentDeleted && m_pos >= 0 && m_pos < m_rows.size() && isDirty(m_rows[m_pos]);
}

void Recordset::writePendingChange()
{
    if (isEditing())
        Update();
}

// All cursor moves end here. The pending edit is written first and may throw; the position is then
// untouched and the cursor stays on the row with its edit. Update() neither adds nor removes rows,
// so the target index the caller checked remains valid.
void Recordset::move(int to)
{
    joinTransaction();
    writePendingChange();
    m_currentDeleted = false;
    m_pos = to;
    emit currentChanged(m_pos);
}

void Recordset::MoveFirst()
{
    if (m_rows.isEmpty())
        fail(QStringLiteral("记录集为空，不能移到第一条记录"));
    move(0);
}

void Recordset::MoveLast()
{
    if (m_rows.isEmpty())
        fail(QStringLiteral("记录集为空，不能移到最后一条记录"));
    move(int(m_rows.size()) - 1);
}

void Recordset::MoveNext()
{
    joinTransaction();
    // Handled before the end test, because after deleting the last row the same step has to lead
    // to the end instead of failing.
    if (m_currentDeleted) {
        // The row after a deleted one already sits at its index.
        writePendingChange();
        m_currentDeleted = false;
        emit currentChanged(m_pos);
        return;
    }
    if (isEOF())
        fail(QStringLiteral("已经在最后一条记录之后"));
    move(m_pos + 1);
}

void Recordset::MovePrevious()
{
    if (isBOF())
        fail(QStringLiteral("已经在第一条记录之前"));
    // Works after a deletion too: with row 2 deleted, m_pos is still 2 and the row before it is 1.
    move(m_pos - 1);
}

void Recordset::moveTo(int row)
{
    if (row < 0 || row >= m_rows.size())
        fail(QStringLiteral("没有第 %1 条记录").arg(row + 1));
    move(row);
}

// Reads one value of one row by its id. The result is not kept, so each read of an unchanged lazy
// field costs a query. A row that is gone from the database gives an empty value, not an error.
QVariant Recordset::fetchLazy(int row, int column) const
{
    const Row& r = m_rows[row];
    if (r.isNew)
        return QVariant();
    // If the id itself has been edited but not written, the database still knows the row by the id
    // it was read with.
    const QVariant id = r.original.isEmpty() ? r.values[m_idColumn] : r.original[m_idColumn];
    const QString sql = QStringLiteral("SELECT ") + m_columns[column].name +
                        QStringLiteral(" FROM ") + m_table + QStringLiteral(" WHERE id = ?");
    Db::ResultRows read;
    const Db::StatementResult result = m_connection->run(sql, {id}, &read);
    if (!result.ok)
        fail(result, sql);
    return read.rows.isEmpty() ? QVariant() : read.rows.first().value(0);
}

// Turns a stored value into the type callers get for the column's kind: double, int, QDateTime,
// QByteArray or QString. NULL becomes an invalid QVariant whatever the kind.
QVariant Recordset::toUser(int column, const QVariant& stored) const
{
    if (!stored.isValid() || stored.isNull())
        return QVariant();
    // Values come from the database as doubles, 64-bit integers and text;
    // the common kinds are taken in place rather than through QVariant's
    // conversions, which cost more than the rest of a read.
    const int type = stored.typeId();
    switch (m_columns[column].kind) {
    case Schema::Kind::Number:
        if (type == QMetaType::Double)
            return stored;
        return type == QMetaType::QString ? QVariant(NumberText::read(stored.toString()))
                                          : QVariant(stored.toDouble());
    case Schema::Kind::Flag:
        if (type == QMetaType::Int)
            return stored;
        if (type == QMetaType::LongLong)
            return QVariant(int(*static_cast<const qlonglong*>(stored.constData())));
        return QVariant(stored.toInt());
    case Schema::Kind::DateTime: {
        if (stored.typeId() == QMetaType::QDateTime)
            return stored;
        const QString text = stored.toString();
        QDateTime dt = QDateTime::fromString(text, Schema::dateTimeFormat());
        // Text in neither format is handed out as it was stored, so a caller may get something
        // other than a QDateTime from a date column.
        if (!dt.isValid())
            dt = QDateTime::fromString(text, Qt::ISODate);
        return dt.isValid() ? QVariant(dt) : stored;
    }
    case Schema::Kind::Binary:
        return QVariant(stored.toByteArray());
    case Schema::Kind::Text:
        return type == QMetaType::QString ? stored : QVariant(stored.toString());
    }
    return stored;
}

// The reverse of toUser(), applied to values on their way into a row, so that m_rows holds one
// form whether a value was read or set. Dates become text in the schema's format, with a plain
// QDate taken as the start of that day, and true becomes 1.
QVariant Recordset::toStored(int column, const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int type = value.typeId();
    switch (m_columns[column].kind) {
    case Schema::Kind::Number:
        if (type == QMetaType::Double)
            return value;
        if (type == QMetaType::QString)
            return QVariant(NumberText::read(value.toString()));
        return QVariant(value.toDouble());
    case Schema::Kind::Flag:
        if (type == QMetaType::Int)
            return value;
        return QVariant(type == QMetaType::Bool ? (value.toBool() ? 1 : 0) : value.toInt());
    case Schema::Kind::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return QVariant(value.toDateTime().toString(Schema::dateTimeFormat()));
        if (value.typeId() == QMetaType::QDate)
            return QVariant(value.toDate().startOfDay().toString(Schema::dateTimeFormat()));
        return QVariant(value.toString());
    case Schema::Kind::Binary:
        return QVariant(value.toByteArray());
    case Schema::Kind::Text:
        return type == QMetaType::QString ? value : QVariant(value.toString());
    }
    return value;
}

QVariant Recordset::valueAt(int row, int column) const
{
    const Row& r = m_rows.at(row);
    // A lazy column has its value in memory only while an edit of it is pending; otherwise the
    // slot is empty and the database is asked.
    if (m_columns[column].lazy && !r.changed.testBit(column))
        return toUser(column, fetchLazy(row, column));
    return toUser(column, r.values[column]);
}

QVariant Recordset::Fields(const QString& name) const
{
    const int column = requireColumn(name);
    return valueAt(requireCurrent(), column);
}

QVariant Recordset::Fields(int column) const
{
    if (column < 0 || column >= m_columns.size())
        fail(QStringLiteral("记录集中没有第 %1 个字段").arg(column + 1));
    return valueAt(requireCurrent(), column);
}

void Recordset::setField(const QString& name, const QVariant& value)
{
    setField(requireColumn(name), value);
}

// Changes the row in memory only; Update() sends it. The change bit is set even when the new value
// equals the old one, so the column will be part of the UPDATE.
void Recordset::setField(int column, const QVariant& value)
{
    joinTransaction();
    if (column < 0 || column >= m_columns.size())
        fail(QStringLiteral("记录集中没有第 %1 个字段").arg(column + 1));
    const int row = requireCurrent();
    if (!isUpdatable())
        fail(QStringLiteral("记录集是只读的（联接查询或没有 id 字段的数据表）"));
    Row& r = m_rows[row];
    // The first edit keeps the row as it was read, for the WHERE clause and for CancelUpdate(). An
    // empty original means there has been no edit yet, so later edits must not replace it.
    if (r.original.isEmpty() && !r.isNew)
        r.original = r.values;
    r.values[column] = toStored(column, value);
    r.changed.setBit(column);
    emit rowChanged(row);
}

// Appends an empty row and makes it current; nothing reaches the database until Update() or a
// move. The row edited before is written first, and if that fails no new row appears.
void Recordset::AddNew()
{
    joinTransaction();
    if (!isUpdatable())
        fail(QStringLiteral("记录集是只读的（联接查询或没有 id 字段的数据表）"));
    writePendingChange();
    Row row;
    row.values.resize(m_columns.size());
    row.changed.resize(int(m_columns.size()));
    row.isNew = true;
    m_rows.append(std::move(row));
    m_currentDeleted = false;
    m_pos = int(m_rows.size()) - 1;
    emit rowInserted(m_pos);
    emit currentChanged(m_pos);
}

// Builds a row that is ready to insert. An invalid QVariant leaves its column out of the INSERT,
// so the database's default applies, whereas a valid but null one sets the column to NULL.
Recordset::Row Recordset::newRow(const QVector<QVariant>& values) const
{
    if (values.size() != m_columns.size())
        fail(QStringLiteral("新记录的值的个数不对"));
    Row row;
    row.values.resize(m_columns.size());
    row.changed.resize(int(m_columns.size()));
    row.isNew = true;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (values[i].isValid()) {
            row.values[i] = toStored(i, values[i]);
            row.changed.setBit(i);
        }
    }
    // A new row starts at version 1. Setting it here rather than in insertRow() puts the column
    // into the statements for several rows as well.
    if (m_versionColumn >= 0 && !row.changed.testBit(m_versionColumn)) {
        row.values[m_versionColumn] = 1;
        row.changed.setBit(m_versionColumn);
    }
    return row;
}

void Recordset::appendRow(const QVector<QVariant>& values)
{
    appendRows({values});
}

// Writes all the rows before any of them joins the set, so a failure part of the way adds none to
// m_rows. Values are given in column order, one per column.
void Recordset::appendRows(const QVector<QVector<QVariant>>& rows)
{
    joinTransaction();
    if (!isUpdatable())
        fail(QStringLiteral("记录集是只读的（联接查询或没有 id 字段的数据表）"));
    writePendingChange();
    QVector<Row> made;
    made.reserve(rows.size());
    for (const QVector<QVariant>& values : rows)
        made.append(newRow(values));
    // Rows that set the same columns, id among them, go in one statement,
    // as many as stay within the number of values every engine takes.
    constexpr int kMostValues = 900;
    for (int first = 0; first < made.size();) {
        const QBitArray& columns = made[first].changed;
        const int perRow = std::max<qsizetype>(1, columns.count(true));
        int end = first + 1;
        // The run grows while the next row sets exactly the same columns and fits the limit. With
        // 9 columns set it stops at 100 rows, as a further one would need 909 values. A row with
        // more than 900 values still goes out, alone.
        while (end < made.size() && made[end].changed == columns &&
               (end - first + 1) * perRow <= kMostValues)
            ++end;
        // Without an id among the values the ids returned could not be matched to the rows, so
        // such rows are written one by one.
        if (end - first > 1 && columns.testBit(m_idColumn))
            insertRows(made, first, end);
        else
            for (int k = first; k < end; ++k)
                insertRow(made[k]);
        first = end;
    }
    for (Row& row : made) {
        row.isNew = false;
        row.changed.fill(false);
        // Long values are dropped once written, as in Update(), and read again on demand.
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].lazy)
                row.values[i] = QVariant();
        m_rows.append(std::move(row));
        m_currentDeleted = false;
        m_pos = int(m_rows.size()) - 1;
        emit rowInserted(m_pos);
    }
    if (!made.isEmpty())
        emit currentChanged(m_pos);
}

// Builds the INSERT for the columns whose bits are set, with marks in column order; callers must
// bind in that same order. Two rows of id and name give "(id, name) VALUES (?, ?), (?, ?)"
// followed by the conflict clause and RETURNING id.
QString Recordset::insertStatement(const QBitArray& columns, int rows) const
{
    QStringList names;
    QStringList marks;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (columns.testBit(i)) {
            names << m_columns[i].name;
            marks << QStringLiteral("?");
        }
    }
    const QString into = QStringLiteral("INSERT INTO ") + m_table;
    // SQL has no empty column list, so a row with nothing set needs this form.
    if (names.isEmpty())
        return into + QStringLiteral(" DEFAULT VALUES") + Dialect::insertIdGuard(m_db);
    const QString row = QStringLiteral("(") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString valueRows = QStringList(rows, row).join(QStringLiteral(", "));
    const QString columnList =
        QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Several rows: the ids written come back, so that a row left out for
    // its taken id is known.
    const QString returning = rows > 1 ? QStringLiteral(" RETURNING id") : QString();
    return into + columnList + QStringLiteral(" VALUES ") + valueRows +
           (rows > 1 ? QStringLiteral(" ON CONFLICT (id) DO NOTHING") + returning
                     : Dialect::insertIdGuard(m_db));
}

void Recordset::insertRows(QVector<Row>& rows, int first, int end)
{
    // One statement for all of them. A row whose id is taken is skipped by
    // the database and left out of the ids it gives back; such a row is
    // then written alone, with a fresh id when the id was drawn here.
    const QBitArray& columns = rows[first].changed;
    const QString sql = insertStatement(columns, end - first);
    QVariantList values;
    values.reserve((end - first) * columns.count(true));
    for (int k = first; k < end; ++k)
        for (int i = 0; i < m_columns.size(); ++i)
            if (columns.testBit(i))
                values.append(rows[k].values[i]);

    QHash<QString, int> inserted; // id -> rows written with it
    Db::ResultRows returned;
    const Db::StatementResult result = write(sql, values, &returned);
    if (!result.ok)
        fail(result, sql);
    for (const QVector<QVariant>& r : std::as_const(returned.rows))
        ++inserted[r.value(0).toString()];
    for (int k = first; k < end; ++k) {
        Row& r = rows[k];
        const QString id = r.values[m_idColumn].toString();
        auto it = inserted.find(id);
        // Each returned id accounts for one row. If two rows of the batch share an id, it comes
        // back once: the first row uses up the count and the second is treated as not written.
        if (it != inserted.end() && it.value() > 0) {
            --it.value();
            continue;
        }
        // Only an id drawn by NewId() may be replaced. One the caller chose is kept, and
        // insertRow() then reports it as a duplicate. The id is reported as taken before another
        // is drawn.
        if (isIssuedId(id)) {
            idWasTaken(id);
            r.values[m_idColumn] = NewId();
        }
        insertRow(r);
    }
}

// Writes the pending edit of the current row, or does nothing if there is none. The row's marks
// are cleared only after the write succeeded, so after an error the edit is still pending and can
// be corrected or cancelled.
void Recordset::Update()
{
    joinTransaction();
    const int row = requireCurrent();
    Row& r = m_rows[row];
    if (!isDirty(r))
        return;
    if (r.isNew)
        insertRow(r);
    else
        updateRow(r);
    r.isNew = false;
    r.original.clear();
    r.changed.fill(false);
    // Long binary values written stay out of memory: they are read again
    // from the database when asked for.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].lazy)
            r.values[i] = QVariant();
    emit rowChanged(row);
}

Db::StatementResult Recordset::write(const QString& sql, const QVariantList& values,
                                     Db::ResultRows* rows) const
{
    return m_connection->run(sql, values, rows);
}

// The text depends only on which columns are set, so it is kept per set of change bits and rows of
// the same shape share it.
const QString& Recordset::insertSql(const QBitArray& columns)
{
    auto it = m_insertSql.find(columns);
    if (it == m_insertSql.end())
        it = m_insertSql.insert(columns, insertStatement(columns, 1));
    return it.value();
}

// Inserts one row and throws if it cannot. The id in r may differ afterwards from the one it came
// with, so it has to be read from the row.
void Recordset::insertRow(Row& r)
{
    if (m_versionColumn >= 0 && !r.changed.testBit(m_versionColumn)) {
        r.values[m_versionColumn] = 1;
        r.changed.setBit(m_versionColumn);
    }
    const QString& sql = insertSql(r.changed);
    // Where the engine skips a row whose id is taken, a write that changed
    // nothing met a taken id.
    const bool guarded = !Dialect::insertIdGuard(m_db).isEmpty();
    QVariantList values;
    values.reserve(r.changed.count(true));
    // An id NewId drew in this process may be taken by another program that
    // drew the same one in the same second: draw again rather than merge.
    for (int attempt = 0;; ++attempt) {
        values.clear();
        for (int i = 0; i < m_columns.size(); ++i)
            if (r.changed.testBit(i))
                values.append(r.values[i]);
        Db::StatementResult result = write(sql, values);
        // The guarded statement succeeds without inserting, so the outcome is turned into the
        // duplicate-key error an unguarded engine would report. Both then take the same path
        // below.
        if (result.ok && guarded && result.changes == 0) {
            result.ok = false;
            result.kind = DbError::Kind::DuplicateKey;
            result.onPrimaryKey = true;
            result.error = QStringLiteral("已经有编号（id）相同的记录，没有保存");
        }
        if (result.ok)
            return;
        const QString id = r.values[m_idColumn].toString();
        // Up to 50 fresh ids are tried, which makes 51 writes at most. Any other error, or a taken
        // id that NewId() did not issue, fails at once.
        if (attempt < 50 && result.onPrimaryKey && isIssuedId(id)) {
            idWasTaken(id);
            r.values[m_idColumn] = NewId();
            continue;
        }
        fail(result, sql);
    }
}

// With writing by id only, a row is found by its id and other users' changes go unnoticed. The
// cached texts contain the WHERE clause and have to go: their marks would no longer match the
// values appendUnchangedValues() binds.
void Recordset::setWritesById(bool byIdOnly)
{
    if (m_writesById == byIdOnly)
        return;
    m_writesById = byIdOnly;
    m_whereUnchanged.clear();
    m_updateSql.clear();
}

// Sets one column for the whole set, with values[i] for row i, and skips rows whose value stays
// the same. It needs a set that writes by id, as no other column is compared, and it refuses the
// id column, by which the rows are found.
void Recordset::writeColumnById(int column, const QVector<QVariant>& values)
{
    joinTransaction();
    if (!m_writesById || !isUpdatable())
        fail(QStringLiteral("只有按编号写入的记录集才能整列写入"));
    if (column < 0 || column >= m_columns.size() || column == m_idColumn ||
        values.size() != m_rows.size())
        fail(QStringLiteral("整列写入的字段或值的个数不对"));
    // Saves the current row's edit first, so that the comparison below is made against values the
    // database holds.
    writePendingChange();
    QVector<int> changedRows;
    QVector<QVariant> stored;
    for (int row = 0; row < m_rows.size(); ++row) {
        const Row& r = m_rows[row];
        if (r.isNew)
            fail(QStringLiteral("整列写入时还有没有保存的新记录"));
        QVariant value = toStored(column, values[row]);
        // A long value not read is not known here: it is written.
        if (!m_columns[column].lazy && value == r.values[column] &&
            value.isNull() == r.values[column].isNull())
            continue;
        changedRows << row;
        stored << std::move(value);
    }
    // The changed rows in few statements: each sets the column by the
    // row's id, "CASE id WHEN ? THEN ? ... END", for up to 300 rows.
    constexpr int kRowsPerStatement = 300;
    const QString value = Dialect::typedValue(m_db, m_columns[column].kind);
    // 650 changed rows go out as 300, 300 and 50. Each row binds three values, its id and value in
    // the CASE and its id again in the IN list, which makes 900 for a full statement.
    for (int first = 0; first < changedRows.size(); first += kRowsPerStatement) {
        const int end = std::min<int>(first + kRowsPerStatement, changedRows.size());
        QString sql = QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") +
                      m_columns[column].name + QStringLiteral(" = CASE id");
        QVariantList bound;
        for (int k = first; k < end; ++k) {
            sql += QStringLiteral(" WHEN ? THEN ") + value;
            bound << m_rows[changedRows[k]].values[m_idColumn] << stored[k];
        }
        sql += QStringLiteral(" END WHERE id IN (") +
               QStringList(end - first, QStringLiteral("?")).join(QLatin1Char(',')) +
               QLatin1Char(')');
        // The ids for the IN list follow all the CASE pairs, in the order the marks stand in the
        // text.
        for (int k = first; k < end; ++k)
            bound << m_rows[changedRows[k]].values[m_idColumn];
        const Db::StatementResult result = write(sql, bound);
        if (!result.ok)
            fail(result, sql);
        // Fewer changes than rows sent means that at least one id no longer exists.
        if (result.changes != end - first)
            fail(QStringLiteral("这条记录已被删除，没有保存"), sql);
        for (int k = first; k < end; ++k) {
            // Long values written stay out of memory, as after Update().
            if (!m_columns[column].lazy)
                m_rows[changedRows[k]].values[column] = std::move(stored[k]);
            emit rowChanged(changedRows[k]);
        }
    }
}

const QString& Recordset::whereUnchanged()
{
    // The row is found by its id as read; every other column read with the
    // set must still hold the value read, or someone changed the row. The
    // text is the same for every row of the set.
    if (m_whereUnchanged.isEmpty()) {
        m_whereUnchanged = QStringLiteral(" WHERE id = ?");
        const QString same = Dialect::sameAs(m_db);
        // Lazy columns are left out because their read value is not in memory. The order and the
        // conditions here must match appendUnchangedValues(), or values would be bound to the
        // wrong marks.
        for (int i = 0; i < m_columns.size(); ++i)
            if (i != m_idColumn && !m_columns[i].lazy && !m_writesById)
                m_whereUnchanged += QStringLiteral(" AND ") + m_columns[i].name + same;
    }
    return m_whereUnchanged;
}

// Binds the values as read, not as edited, so r.original must be filled before the call;
// setField() and Delete() see to that.
void Recordset::appendUnchangedValues(const Row& r, QVariantList& values) const
{
    values << r.original[m_idColumn];
    if (m_writesById)
        return;
    for (int i = 0; i < m_columns.size(); ++i)
        if (i != m_idColumn && !m_columns[i].lazy)
            values << r.original[i];
}

// Sends only the changed columns, then the values for the WHERE clause. A row read at version 4 is
// written with version 5 while the clause still asks for 4, so of two users who read version 4 the
// second one to write matches no row.
void Recordset::updateRow(Row& r)
{
    // The next version; the check below still compares the version read.
    if (m_versionColumn >= 0 && !r.changed.testBit(m_versionColumn)) {
        r.values[m_versionColumn] = r.original[m_versionColumn].toLongLong() + 1;
        r.changed.setBit(m_versionColumn);
    }
    // The WHERE clause is part of the cached text and the same for the whole set, so the change
    // bits are enough as a key.
    auto it = m_updateSql.find(r.changed);
    if (it == m_updateSql.end()) {
        QStringList sets;
        for (int i = 0; i < m_columns.size(); ++i)
            if (r.changed.testBit(i))
                sets << m_columns[i].name + QStringLiteral(" = ?");
        it = m_updateSql.insert(r.changed, QStringLiteral("UPDATE ") + m_table +
                                               QStringLiteral(" SET ") +
                                               sets.join(QStringLiteral(", ")) + whereUnchanged());
    }
    QVariantList values;
    values.reserve(m_columns.size() * 2);
    for (int i = 0; i < m_columns.size(); ++i)
        if (r.changed.testBit(i))
            values << r.values[i];
    appendUnchangedValues(r, values);
    const Db::StatementResult result = write(it.value(), values);
    if (!result.ok)
        fail(result, it.value());
    // The statement itself succeeded but its WHERE clause found no row: the id is gone or a
    // compared column has another value now.
    if (result.changes != 1)
        fail(QStringLiteral("这条记录在读出之后已被其他用户修改或删除，没有保存"), it.value());
}

// Deletes at once, without waiting for Update(), and leaves the cursor on the gap. With rows A, B,
// C and B deleted, m_pos stays 1, where C now sits, and MoveNext() goes to C without raising the
// index. Until a move, fields cannot be read or set.
void Recordset::Delete()
{
    joinTransaction();
    const int row = requireCurrent();
    if (!isUpdatable())
        fail(QStringLiteral("记录集是只读的（联接查询或没有 id 字段的数据表）"));
    Row& r = m_rows[row];
    // A row that was never inserted has nothing in the database to delete and only leaves the set.
    if (!r.isNew) {
        // An unedited row has no original yet, and the WHERE clause takes its values from there.
        if (r.original.isEmpty())
            r.original = r.values;
        QVariantList values;
        appendUnchangedValues(r, values);
        const QString sql = QStringLiteral("DELETE FROM ") + m_table + whereUnchanged();
        const Db::StatementResult result = write(sql, values);
        if (!result.ok)
            fail(result, sql);
        if (result.changes != 1)
            fail(QStringLiteral("这条记录在读出之后已被其他用户修改或删除，没有删除"), sql);
    }
    // The row leaves memory only after the database has deleted it, so a refused deletion keeps it
    // in the set.
    m_rows.remove(row);
    m_currentDeleted = true;
    emit rowRemoved(row);
}

// Gives up the pending edit without touching the database. An edited row gets back the values it
// was read with, and a new one is removed.
void Recordset::CancelUpdate()
{
    joinTransaction();
    if (!isEditing())
        return;
    Row& r = m_rows[m_pos];
    if (r.isNew) {
        const int row = m_pos;
        m_rows.remove(row);
        // The cursor goes to the last row left, not to the one that was current before AddNew().
        // Cancelling a fourth row gives index 2, and cancelling the only row gives -1.
        m_pos = m_rows.isEmpty() ? -1 : int(m_rows.size()) - 1;
        emit rowRemoved(row);
        emit currentChanged(m_pos);
        return;
    }
    r.values = r.original;
    r.original.clear();
    r.changed.fill(false);
    emit rowChanged(m_pos);
}
