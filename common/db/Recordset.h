#pragma once

#include "common/db/Connection.h"
#include "common/db/Schema.h"

#include <QBitArray>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

// A client-side snapshot of the rows a statement selects: the row count is
// known at once, the cursor moves both ways, and the rows can be edited and
// written back.
//
// Writing goes by the row's original id with optimistic checking: the row is
// written only if every column this set read still holds the value it had
// when read. A row that another program changed or deleted meanwhile makes
// the write fail with DbError naming the table; nothing is overwritten.
// Tables with long binary columns carry a row version that every write
// raises, so a change to a picture or text is noticed too.
//
// A change to the current row that was not written with Update() is written
// when the cursor moves to another row, as Update() would.
//
// Long binary columns are not read with the list: their values are fetched
// from the database when Fields() asks for them, so a list of thousands of
// questions stays small. Sets over a join, or over a table without an id
// column, are read-only.
//
// A set changed inside a transaction that then rolls back puts its rows,
// its current row and its unwritten changes back as they were before the
// transaction (rowsReset() tells its views), so a save that failed can
// simply be tried again.
//
// Every failure (bad SQL, a write that finds its row changed, moving on an
// empty set) throws DbError.
class Recordset : public QObject, private Db::TransactionParticipant
{
    Q_OBJECT

public:
    static std::shared_ptr<Recordset> open(const QSqlDatabase& db, const QString& sql,
                                           const QVariantList& values = {});
    // A search's list over a table with a row version: only the `listed`
    // columns (with the id and the version) are read with the rows, the
    // others are fetched when asked for, as long binary values are. The
    // version alone tells whether someone changed a row, so writes stay
    // checked. Over other tables every column is read, as open() does.
    static std::shared_ptr<Recordset> openList(const QSqlDatabase& db, const QString& sql,
                                               const QVariantList& values,
                                               const QStringList& listed);
    // Every column read with the rows, long binary values too: one statement
    // for a row that is shown whole at once (the question on an exam
    // machine) rather than one more for each long value.
    static std::shared_ptr<Recordset> openWhole(const QSqlDatabase& db, const QString& sql,
                                                const QVariantList& values);
    // A set over a table with no rows, for adding new ones: only the
    // table's columns are looked up, no row is read.
    static std::shared_ptr<Recordset> forNewRows(const QSqlDatabase& db, const QString& table);
    ~Recordset() override;

    int RecordCount() const { return int(m_rows.size()); }
    bool isBOF() const;
    bool isEOF() const;

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();

    // The current row's value of a column, found by name without regard to
    // case. Null is an invalid QVariant; numbers come as double, flags as
    // int, date-times as QDateTime, long binary values as QByteArray.
    QVariant Fields(const QString& name) const;
    void setField(const QString& name, const QVariant& value);
    // The same by column index (columnIndex()), for loops over many rows.
    QVariant Fields(int column) const;
    void setField(int column, const QVariant& value);
    bool hasField(const QString& name) const { return columnIndex(name) >= 0; }

    void AddNew();
    // AddNew, a value for each column given (one per column, in the set's
    // order; an invalid QVariant leaves that column out) and Update, in
    // one step: for writing many new rows at once.
    void appendRow(const QVector<QVariant>& values);
    // The same for many rows at once, written with as few statements as
    // the engine allows; the last row is current afterwards.
    void appendRows(const QVector<QVector<QVariant>>& rows);
    void Update();
    void Delete();
    // Drops the unwritten change of the current row.
    void CancelUpdate();

    bool isUpdatable() const { return !m_table.isEmpty(); }

    // For rows that nobody else may change while this set holds them (an
    // exam attempt's own answer rows while it runs): writes find the row by
    // its id alone, without comparing the other columns as read.
    void setWritesById(bool byIdOnly);
    // In such a set: gives one column of every row a new value (one value
    // per row, in the set's order) and writes each row whose value changed,
    // by its id, with one prepared statement. A pending change of the
    // current row is written first.
    void writeColumnById(int column, const QVector<QVariant>& values);
    bool isEditing() const;
    // True after Delete() until the cursor moves: there is no current row.
    bool isCurrentDeleted() const { return m_currentDeleted; }
    QString tableName() const { return m_table; }
    QSqlDatabase connection() const { return m_db; }

    // Columns, for grids.
    int fieldCount() const { return int(m_columns.size()); }
    QString fieldName(int column) const { return m_columns.at(column).name; }
    Schema::Kind fieldKind(int column) const { return m_columns.at(column).kind; }
    int columnIndex(const QString& name) const;

    // The current row's index (0-based); -1 before the first row, RecordCount()
    // after the last.
    int position() const { return m_pos; }
    // Makes the row of that index current, writing a pending change first.
    void moveTo(int row);
    // A value of any row, converted as Fields() converts it.
    QVariant valueAt(int row, int column) const;

signals:
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentChanged(int row);
    // Every row may have changed (a rollback put them back).
    void rowsReset();

private:
    struct Column
    {
        QString name;
        Schema::Kind kind;
        bool lazy; // long binary (or not listed), fetched when read
    };
    struct Row
    {
        QVector<QVariant> values;
        QVector<QVariant> original; // as read from the database; empty until changed
        QBitArray changed;
        bool isNew = false;
    };

    Recordset(const QSqlDatabase& db);
    // Before the set changes inside a transaction: the first time, it
    // remembers its rows as they are, to put them back on a rollback.
    void joinTransaction();
    void transactionEnded(bool committed) override;
    enum class Reading {
        LongValuesLater, // long binary (and unlisted) values fetched when read
        Whole,           // every value read with the rows
        NoRows,          // the columns only: a set for adding rows
    };
    void load(const QString& sql, const QVariantList& values, const QStringList& listed = {},
              Reading reading = Reading::LongValuesLater);
    void indexColumns();
    void takeRows(Db::ResultRows& read);
    QVector<std::pair<QString, Schema::Kind>> columnsOfTable(const QString& table) const;
    int requireColumn(const QString& name) const;
    int requireCurrent() const;
    void writePendingChange();
    void move(int to);
    bool isDirty(const Row& row) const;
    QVariant fetchLazy(int row, int column) const;
    QVariant toUser(int column, const QVariant& stored) const;
    QVariant toStored(int column, const QVariant& value) const;
    Db::StatementResult write(const QString& sql, const QVariantList& values,
                              Db::ResultRows* rows = nullptr) const;
    const QString& insertSql(const QBitArray& columns);
    void insertRow(Row& row);
    Row newRow(const QVector<QVariant>& values) const;
    void insertRows(QVector<Row>& rows, int first, int end);
    // The INSERT of rows that set those columns.
    QString insertStatement(const QBitArray& columns, int rows) const;
    void updateRow(Row& row);
    const QString& whereUnchanged();
    void appendUnchangedValues(const Row& row, QVariantList& values) const;
    [[noreturn]] void fail(const QString& reason, const QString& sql = QString()) const;
    [[noreturn]] void fail(const Db::StatementResult& result, const QString& sql) const;

    QSqlDatabase m_db;
    Db::Connection* m_connection; // lives as long as m_db
    struct Snapshot
    {
        QVector<Row> rows;
        int pos = -1;
        bool currentDeleted = false;
    };
    bool m_enlisted = false; // remembers m_before for the open transaction
    Snapshot m_before;
    QString m_table; // empty for a read-only set
    QVector<Column> m_columns;
    QHash<QString, int> m_index;      // lower-case name -> column
    QHash<QString, int> m_exactIndex; // name as the table spells it -> column
    int m_idColumn = -1;
    int m_versionColumn = -1; // the row version, when the table has one
    QVector<Row> m_rows;
    int m_pos = -1;
    bool m_currentDeleted = false;
    bool m_writesById = false;
    QHash<QBitArray, QString> m_insertSql; // by the columns an insert sets
    QHash<QBitArray, QString> m_updateSql; // by the columns an update sets
    QString m_whereUnchanged;
};

using RecordsetPtr = std::shared_ptr<Recordset>;

// Opens a record set on SharedConnection: the rows a select returns, or an
// empty set after any other statement.
RecordsetPtr OpenRecordset(const QString& sql, const QVariantList& values = {});
// The same with every column read at once (Recordset::openWhole).
RecordsetPtr OpenWholeRecordset(const QString& sql, const QVariantList& values = {});
// An empty set over the table, for adding rows (Recordset::forNewRows).
RecordsetPtr NewRowsRecordset(const QString& table);
