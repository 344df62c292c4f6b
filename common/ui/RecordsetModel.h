#pragma once

#include "common/db/Recordset.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMetaObject>
#include <QString>

// A column a window designs for its grid: the heading and the field it shows.
struct GridColumn
{
    QString heading;
    QString field;
    QString format = QString(); // see DisplayFormat::text; empty for the usual form
    int width = 0;              // in pixels; 0 sizes the column to its content
};

// A table model over a record set. It follows the set: rows the set adds
// (AddNew), deletes or changes appear at once; binding another set shows that
// one. The model keeps its own row count so that views and testers see every
// change announced before it happens.
//
// Long binary columns are never read for display: one column per field leaves
// them out, and a designed column naming one stays empty.
//
// Editing is off unless switched on; an edited cell is written to its row
// (setField and Update) at once. A write the database refuses (the row was
// changed or deleted by someone else meanwhile) is taken back and its
// reason shown; nothing is overwritten.
class RecordsetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RecordsetModel(QObject* parent = nullptr);
    ~RecordsetModel() override;

    void setRecordset(RecordsetPtr recordset);
    RecordsetPtr recordset() const { return m_recordset; }

    // The designed columns, in order; an empty list shows one column per
    // field headed by the field's name.
    void setColumns(const QList<GridColumn>& columns);
    QList<GridColumn> columns() const { return m_designed; }

    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    // The record set's column a grid column shows, or -1.
    int fieldOf(int column) const;
    // The width the window designed for a column (0: none).
    int designedWidth(int column) const;

    // True while the model applies a change of its record set to itself
    // (between the announcement and the end of the change).
    bool isFollowing() const { return m_following > 0; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    struct Shown
    {
        QString heading;
        int field = -1;
        QString format;
        int width = 0;
    };

    bool isShown(const QModelIndex& index) const;
    // The set's row that a row of the model shows. The set tells of a row
    // added or deleted after the fact; while the model announces the change,
    // its rows are still those from before it.
    int sourceRow(int row) const;
    void rebuildColumns();
    void disconnectRecordset();
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowChanged(int row);
    void onRowsReset();
    bool isWritable(const QModelIndex& index) const;
    Schema::Kind kindOf(int column) const;

    RecordsetPtr m_recordset;
    QList<GridColumn> m_designed;
    QList<Shown> m_shown;
    QList<QMetaObject::Connection> m_connections;
    int m_rowCount = 0;
    int m_following = 0;
    int m_inserting = -1; // the row being announced as added
    int m_removing = -1;  // the row being announced as deleted
    bool m_editable = false;
};
