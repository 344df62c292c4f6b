#include "common/ui/DataGrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

namespace {
// Columns sized to their content measure this many rows, so that a list of
// thousands sizes as fast as a short one; no column grows wider than this.
constexpr int kSizingRows = 200;
constexpr int kMaxAutoWidth = 320;
// Room on both sides of a cell's text.
constexpr int kCellMargin = 10;
} // namespace

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_model(new RecordsetModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    // Tab leaves the list for the next field; the arrow keys move inside it.
    setTabKeyNavigation(false);
    horizontalHeader()->setResizeContentsPrecision(kSizingRows);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    connect(
        selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current, const QModelIndex&) { onSelectedRowChanged(current); });
    // Rows that come or change later widen their columns when their text
    // would not fit.
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { fitColumnsTo(first, last); });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                fitColumnsTo(from.row(), to.row());
            });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowClicked(index.row());
    });
}

DataGrid::~DataGrid()
{
    disconnectRecordset();
}

void DataGrid::disconnectRecordset()
{
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
}

void DataGrid::setRecordset(RecordsetPtr recordset)
{
    disconnectRecordset();
    Recordset* rs = recordset.get();
    m_model->setRecordset(std::move(recordset));
    // Connected after the model, so the model has taken in a change of rows
    // before the grid selects.
    if (rs) {
        m_connections << connect(rs, &Recordset::currentChanged, this, &DataGrid::onSetMoved)
                      << connect(rs, &Recordset::rowRemoved, this, &DataGrid::onSetRowRemoved);
    }
    sizeColumns();
    m_shownRow = -2; // announce the row of the new set even when it has the same number
    showRow(rs ? rs->position() : -1);
}

void DataGrid::reread(RecordsetPtr fresh, const QString& keyField)
{
    QVariant key;
    const RecordsetPtr old = m_model->recordset();
    const int row = currentRow();
    if (old && row >= 0 && old->columnIndex(keyField) >= 0)
        key = old->valueAt(row, old->columnIndex(keyField));
    const int down = verticalScrollBar()->value();
    const int across = horizontalScrollBar()->value();
    const int column = currentIndex().column();

    Recordset* rs = fresh.get();
    setRecordset(std::move(fresh));
    const int keyColumn = rs ? rs->columnIndex(keyField) : -1;
    if (rs && keyColumn >= 0 && !key.isNull()) {
        for (int r = 0; r < rs->RecordCount(); ++r) {
            if (rs->valueAt(r, keyColumn) == key) {
                rs->moveTo(r);
                if (column >= 0)
                    selectionModel()->setCurrentIndex(m_model->index(r, column),
                                                      QItemSelectionModel::NoUpdate);
                break;
            }
        }
    }
    verticalScrollBar()->setValue(down);
    horizontalScrollBar()->setValue(across);
}

void DataGrid::setColumns(const QList<GridColumn>& columns)
{
    m_model->setColumns(columns);
    sizeColumns();
    const RecordsetPtr rs = m_model->recordset();
    m_shownRow = -2;
    showRow(rs ? rs->position() : -1);
}

void DataGrid::setEditable(bool editable)
{
    m_model->setEditable(editable);
    setEditTriggers(editable
                        ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed
                        : QAbstractItemView::NoEditTriggers);
}

int DataGrid::currentRow() const
{
    return m_shownRow >= 0 ? m_shownRow : -1;
}

int DataGrid::contentWidth(const QModelIndex& index) const
{
    // Measured in bold as well, so that a row shown in bold (the selected
    // row in some styles) is never cut.
    QFont bold = font();
    bold.setBold(true);
    const QString text = index.data(Qt::DisplayRole).toString();
    return qMax(sizeHintForIndex(index).width(),
                QFontMetrics(bold).horizontalAdvance(text) + 2 * kCellMargin);
}

void DataGrid::sizeColumns()
{
    const int rows = qMin(m_model->rowCount(), kSizingRows);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int designed = m_model->designedWidth(c);
        if (designed > 0) {
            setColumnWidth(c, designed);
            continue;
        }
        int width = horizontalHeader()->sectionSizeHint(c) + kCellMargin;
        for (int r = 0; r < rows; ++r)
            width = qMax(width, contentWidth(m_model->index(r, c)));
        setColumnWidth(c, qMin(width, kMaxAutoWidth));
    }
}

void DataGrid::fitColumnsTo(int first, int last)
{
    if (first < 0)
        return;
    last = qMin(last, first + kSizingRows - 1);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_model->designedWidth(c) > 0)
            continue;
        int width = columnWidth(c);
        for (int r = first; r <= last && r < m_model->rowCount(); ++r)
            width = qMax(width, contentWidth(m_model->index(r, c)));
        width = qMin(width, kMaxAutoWidth);
        if (width > columnWidth(c))
            setColumnWidth(c, width);
    }
}

void DataGrid::showRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        row = -1;
    m_selecting = true;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex index = m_model->index(row, qMax(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_selecting = false;
    if (row != m_shownRow) {
        m_shownRow = row;
        emit currentRowChanged(row);
    }
}

void DataGrid::onSelectedRowChanged(const QModelIndex& current)
{
    // Selections the grid makes itself, and those Qt makes while rows come
    // and go, follow the set; only the user's own choice moves it.
    if (m_selecting || m_model->isFollowing())
        return;
    const RecordsetPtr rs = m_model->recordset();
    if (!rs || !current.isValid())
        return;
    // Moved even when the set's position is that row already: after Delete
    // the set has no current row until it moves. Its currentChanged selects
    // the row and announces it.
    rs->moveTo(current.row());
}

void DataGrid::onSetMoved(int position)
{
    showRow(position);
}

void DataGrid::onSetRowRemoved(int row)
{
    // After Delete the set has no current row until it moves (its position
    // stays on the index of the deleted row), so nothing is selected. When a
    // new row is dropped with CancelUpdate the set stands on another row,
    // and that one is selected.
    const RecordsetPtr rs = m_model->recordset();
    const int position = rs ? rs->position() : -1;
    showRow(position != row ? position : -1);
}

void DataGrid::deleteCurrentRow()
{
    const RecordsetPtr rs = m_model->recordset();
    const int row = currentRow();
    if (!rs || row < 0)
        return;
    if (rs->position() != row)
        rs->moveTo(row);
    rs->Delete();
    if (rs->RecordCount() > 0)
        rs->moveTo(qMin(row, rs->RecordCount() - 1));
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    emit rowDoubleClicked(index.isValid() ? index.row() : -1);
}
