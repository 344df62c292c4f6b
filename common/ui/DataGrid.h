#pragma once

#include "common/db/Recordset.h"
#include "common/ui/RecordsetModel.h"

#include <QTableView>

// The grid the windows show their record sets in. Its selected row is the
// record set's current row, both ways: selecting a row moves the set there,
// and moving the set selects its row. Rows the set adds, deletes or changes
// show at once; binding another set shows that one.
//
// Signals: currentRowChanged whenever the selected row changes (by the user
// or by a move of the set), rowClicked and rowDoubleClicked for the mouse
// (a double-click outside the rows gives row -1, so a window can answer a
// double-click on an empty list).
class DataGrid : public QTableView
{
    Q_OBJECT

public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // Shows the record set (nullptr: nothing) and selects its current row.
    void setRecordset(RecordsetPtr recordset);
    RecordsetPtr recordset() const { return m_model->recordset(); }

    // Shows a fresh reading of the same list (after the rows were changed
    // elsewhere): the row that was current, found again by its key field,
    // stays current, and the list keeps its scroll position.
    void reread(RecordsetPtr fresh, const QString& keyField = QStringLiteral("id"));

    // The designed columns (heading and field, in order); an empty list
    // shows one column per field headed by the field's name.
    void setColumns(const QList<GridColumn>& columns);
    QList<GridColumn> columns() const { return m_model->columns(); }

    // Editing in place, off unless a window switches it on. An edited cell
    // is written to its row at once.
    void setEditable(bool editable);
    bool isEditable() const { return m_model->isEditable(); }

    // The selected row, or -1.
    int currentRow() const;

    // Deletes the selected row from the record set (and so from the
    // database) and moves the set to the row that takes its place, or to
    // the new last row. Does nothing without a selected row.
    void deleteCurrentRow();

    RecordsetModel* recordsetModel() const { return m_model; }

signals:
    void currentRowChanged(int row);
    void rowClicked(int row);
    void rowDoubleClicked(int row);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void onSelectedRowChanged(const QModelIndex& current);
    void onSetMoved(int position);
    void onSetRowRemoved(int row);
    void showRow(int row);
    void sizeColumns();
    void fitColumnsTo(int first, int last);
    int contentWidth(const QModelIndex& index) const;
    void disconnectRecordset();

    RecordsetModel* m_model;
    QList<QMetaObject::Connection> m_connections;
    int m_shownRow = -1;
    bool m_selecting = false;
};
