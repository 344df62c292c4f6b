/*
 * Presents a Recordset to Qt's item views as a flat table and writes cell edits back to it. The
 * record set owns the values, while the model keeps its own row count and a list of shown columns,
 * each mapped to a field number. Signals from the record set lead to the matching begin and end
 * calls, and sourceRow translates row numbers while the two sides briefly disagree. Edits pass
 * through setData, which saves each cell straight away. m_following is above zero for as long as a
 * reset, insertion or removal is being announced.
 */
#include "common/ui/RecordsetModel.h"

#include "common/db/DbError.h"
#include "common/ui/DisplayFormat.h"
#include "common/util/Messages.h"

#include <QDateTime>

RecordsetModel::RecordsetModel(QObject* parent) : QAbstractTableModel(parent) {}

RecordsetModel::~RecordsetModel()
{
    // Cuts the record set's signals before the members its slots use are destroyed.
    disconnectRecordset();
}

void RecordsetModel::disconnectRecordset()
{
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
}

void RecordsetModel::setRecordset(RecordsetPtr recordset)
{
    ++m_following;
    beginResetModel();
    // Must come before the new set is taken, or later signals from the old one would change the
    // row count of a table that no longer shows it.
    disconnectRecordset();
    m_recordset = std::move(recordset);
    m_rowCount = m_recordset ? m_recordset->RecordCount() : 0;
    rebuildColumns();
    if (Recordset* rs = m_recordset.get()) {
        m_connections << connect(rs, &Recordset::rowInserted, this, &RecordsetModel::onRowInserted)
                      << connect(rs, &Recordset::rowRemoved, this, &RecordsetModel::onRowRemoved)
                      << connect(rs, &Recordset::rowChanged, this, &RecordsetModel::onRowChanged)
                      << connect(rs, &Recordset::rowsReset, this, &RecordsetModel::onRowsReset);
    }
    endResetModel();
    --m_following;
}

void RecordsetModel::setColumns(const QList<GridColumn>& columns)
{
    ++m_following;
    beginResetModel();
    m_designed = columns;
    rebuildColumns();
    endResetModel();
    --m_following;
}

void RecordsetModel::setEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    // Whether cells can be edited is part of their flags, so views are told to look at the whole
    // table again. An empty table has no corner cells to name, hence the test.
    if (m_rowCount > 0 && !m_shown.isEmpty())
        emit dataChanged(index(0, 0), index(m_rowCount - 1, int(m_shown.size()) - 1));
}

void RecordsetModel::rebuildColumns()
{
    m_shown.clear();
    const Recordset* rs = m_recordset.get();
    // Without designed columns the fields appear under their own names. Skipping binary ones makes
    // column and field numbers differ: if field 1 of three is binary, column 1 shows field 2.
    if (m_designed.isEmpty()) {
        if (!rs)
            return;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            if (rs->fieldKind(i) == Schema::Kind::Binary)
                continue; // long binary values are never shown
            m_shown.append({rs->fieldName(i), i, QString(), 0});
        }
        return;
    }
    for (const GridColumn& c : std::as_const(m_designed)) {
        // A designed column without a matching field keeps its place with field -1, so the later
        // columns do not shift and its cells read as empty.
        const int field = rs ? rs->columnIndex(c.field) : -1;
        if (rs && field < 0)
            qWarning("RecordsetModel: the record set has no field \"%s\"; its column stays empty",
                     qPrintable(c.field));
        m_shown.append({c.heading, field, c.format, c.width});
    }
}

int RecordsetModel::fieldOf(int column) const
{
    return column >= 0 && column < m_shown.size() ? m_shown[column].field : -1;
}

int RecordsetModel::designedWidth(int column) const
{
    return column >= 0 && column < m_shown.size() ? m_shown[column].width : 0;
}

Schema::Kind RecordsetModel::kindOf(int column) const
{
    const int field = fieldOf(column);
    // A field number of 0 or more implies a record set, because rebuildColumns gives -1 to
    // designed columns, and makes no others, when there is none.
    return field >= 0 ? m_recordset->fieldKind(field) : Schema::Kind::Text;
}

bool RecordsetModel::isShown(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this && !index.parent().isValid() &&
           index.row() < m_rowCount && index.column() < m_shown.size();
}

int RecordsetModel::sourceRow(int row) const
{
    // The record set has already dropped the row while views still count it. With row 2 being
    // removed, row 1 maps to 1, row 2 has no data (-1), and row 3 maps to 2.
    if (m_removing >= 0)
        return row < m_removing ? row : (row == m_removing ? -1 : row - 1);
    // Here the record set already holds the new row but the views do not count it yet: with an
    // insertion at 2, the row views know as 2 is found at 3.
    if (m_inserting >= 0)
        return row < m_inserting ? row : row + 1;
    // Guards against a record set that has become shorter than the model's row count.
    return row < (m_recordset ? m_recordset->RecordCount() : 0) ? row : -1;
}

int RecordsetModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : m_rowCount;
}

int RecordsetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const
{
    // A stale index, a row without a source or a column without a field all end as -1 and give an
    // empty value.
    const int row = isShown(index) ? sourceRow(index.row()) : -1;
    const int field = row >= 0 ? fieldOf(index.column()) : -1;
    if (field < 0)
        return QVariant();
    const Schema::Kind kind = m_recordset->fieldKind(field);
    if (kind == Schema::Kind::Binary)
        return QVariant(); // never fetched for display

    switch (role) {
    case Qt::DisplayRole: {
        if (kind == Schema::Kind::Flag)
            return QVariant(); // shown as a check box
        return DisplayFormat::text(m_recordset->valueAt(row, field), kind,
                                   m_shown[index.column()].format);
    }
    case Qt::EditRole: {
        const QVariant value = m_recordset->valueAt(row, field);
        if (kind == Schema::Kind::Number)
            return DisplayFormat::text(value, kind); // typed back as number text
        // A date-time value that is not held as a QDateTime is edited as text.
        if (kind == Schema::Kind::DateTime && value.typeId() != QMetaType::QDateTime)
            return QVariant(value.toString());
        return value;
    }
    case Qt::CheckStateRole:
        if (kind != Schema::Kind::Flag)
            return QVariant();
        return QVariant(m_recordset->valueAt(row, field).toInt() != 0 ? Qt::Checked
                                                                      : Qt::Unchecked);
    case Qt::TextAlignmentRole:
        if (kind == Schema::Kind::Number)
            return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        if (kind == Schema::Kind::Flag)
            return QVariant(int(Qt::AlignCenter));
        return QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return QVariant();
    }
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_shown.size() ? QVariant(m_shown[section].heading)
                                                        : QVariant();
    return section >= 0 && section < m_rowCount ? QVariant(section + 1) : QVariant();
}

bool RecordsetModel::isWritable(const QModelIndex& index) const
{
    if (!m_editable || !m_recordset || !m_recordset->isUpdatable())
        return false;
    const int field = fieldOf(index.column());
    return field >= 0 && m_recordset->fieldKind(field) != Schema::Kind::Binary;
}

Qt::ItemFlags RecordsetModel::flags(const QModelIndex& index) const
{
    if (!isShown(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // The flag decides how a view edits the cell: a check box sends CheckStateRole, an editor
    // sends EditRole, and setData accepts just the role that fits the kind.
    if (isWritable(index))
        f |= kindOf(index.column()) == Schema::Kind::Flag ? Qt::ItemIsUserCheckable
                                                          : Qt::ItemIsEditable;
    return f;
}

bool RecordsetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isShown(index) || !isWritable(index))
        return false;
    const Schema::Kind kind = kindOf(index.column());
    QVariant stored;
    if (kind == Schema::Kind::Flag) {
        if (role != Qt::CheckStateRole)
            return false;
        // Qt::Checked is 2, but the field stores 1; other states are stored as 0.
        stored = QVariant(value.toInt() == Qt::Checked ? 1 : 0);
    } else {
        if (role != Qt::EditRole)
            return false;
        stored = value;
        // An emptied cell of a number or date-time holds Null, not 0 or a bad date.
        if (kind != Schema::Kind::Text && value.typeId() == QMetaType::QString &&
            value.toString().trimmed().isEmpty())
            stored = QVariant();
    }

    Recordset& rs = *m_recordset;
    const QString field = rs.fieldName(fieldOf(index.column()));
    // setField and Update work on the current row, so the record set must stand on the edited one.
    // It stays there afterwards.
    if (rs.position() != index.row())
        rs.moveTo(index.row());
    try {
        rs.setField(field, stored);
        rs.Update();
    } catch (const DbError& error) {
        // The row was changed or deleted by someone else since it was read:
        // take the edit back and say why, rather than end the program over
        // one cell.
        rs.CancelUpdate();
        Messages::show(error.message(), QString(), Messages::Icon::Warning);
        return false;
    }
    // No dataChanged is emitted here; that is done by onRowChanged when the record set signals the
    // row.
    return true;
}

void RecordsetModel::onRowInserted(int row)
{
    row = qBound(0, row, m_rowCount);
    ++m_following;
    // Set while beginInsertRows runs, since views may read old rows then. It is cleared and the
    // count raised before endInsertRows, when views must see the new state.
    m_inserting = row;
    beginInsertRows(QModelIndex(), row, row);
    m_inserting = -1;
    ++m_rowCount;
    endInsertRows();
    --m_following;
}

void RecordsetModel::onRowsReset()
{
    ++m_following;
    beginResetModel();
    m_rowCount = m_recordset ? m_recordset->RecordCount() : 0;
    endResetModel();
    --m_following;
}

void RecordsetModel::onRowRemoved(int row)
{
    // A row the model never counted is ignored; announcing its removal would break Qt's rules for
    // beginRemoveRows.
    if (row < 0 || row >= m_rowCount)
        return;
    ++m_following;
    m_removing = row;
    beginRemoveRows(QModelIndex(), row, row);
    // From here both sides agree again, so row numbers need no shift once endRemoveRows lets the
    // views read.
    m_removing = -1;
    --m_rowCount;
    endRemoveRows();
    --m_following;
}

void RecordsetModel::onRowChanged(int row)
{
    // Without columns the right-hand corner would be column -1, which is no valid index.
    if (row < 0 || row >= m_rowCount || m_shown.isEmpty())
        return;
    emit dataChanged(index(row, 0), index(row, int(m_shown.size()) - 1));
}
