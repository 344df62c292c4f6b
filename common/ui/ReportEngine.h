#pragma once

#include "common/db/Recordset.h"
#include "common/ui/ReportLayout.h"

#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <QVector>

class QPagedPaintDevice;
class QPainter;

// Prints a banded report: the layout's bands filled from a record set, on as
// many pages as the rows need. Every page carries the page header and the
// page footer; the detail band is printed once per row, in the set's order;
// the report footer follows the last row, on a new page when it does not fit.
// A band is never split across pages.
//
// The engine is a value: the preview keeps its own copy.
class ReportEngine
{
public:
    explicit ReportEngine(ReportLayout layout = {});

    const ReportLayout& layout() const { return m_layout; }

    // The rows the report prints (nullptr: none).
    void setRecordset(RecordsetPtr recordset) { m_recordset = std::move(recordset); }
    RecordsetPtr recordset() const { return m_recordset; }
    // Rows given as texts instead of a record set (figures worked out
    // elsewhere): a Field item prints its field's text in the row, as is.
    void setTextRows(const QStringList& fields, const QVector<QStringList>& rows)
    {
        m_textFields = fields;
        m_textRows = rows;
    }

    // What a Label or Picture item of that name shows.
    void setLabel(const QString& name, const QString& text) { m_labels.insert(name, text); }
    QString labelText(const QString& name) const;
    void setPicture(const QString& name, const QImage& picture)
    {
        m_pictures.insert(name, picture);
    }

    // The page the layout asks for: its size, orientation and margins.
    QPageLayout pageLayout() const;

    int pageCount() const { return int(paginate().size()); }

    // The text of a summary item, as printed.
    QString summaryText(const ReportItem& item) const;

    // Prints every page onto the device (a printer, a PDF writer), giving
    // it the layout's page first; false when the device cannot be painted on.
    bool render(QPagedPaintDevice* device) const;

    // Writes the report as a PDF file; false when the file cannot be written.
    bool exportPdf(const QString& path) const;

private:
    struct Placement
    {
        const ReportBand* band;
        int row;  // the record set's row a detail band prints; -1 for the others
        double y; // millimetres below the top margin
    };
    using Page = QVector<Placement>;

    QVector<Page> paginate() const;
    int rowCount() const;
    void paintBand(QPainter& painter, const Placement& placement, int page, int pages,
                   double scale) const;
    void paintItem(QPainter& painter, const ReportItem& item, const QRectF& box, int row, int page,
                   int pages, double scale) const;
    QString itemText(const ReportItem& item, int row, int page, int pages) const;

    ReportLayout m_layout;
    RecordsetPtr m_recordset;
    QStringList m_textFields;
    QVector<QStringList> m_textRows;
    QHash<QString, QString> m_labels;
    QHash<QString, QImage> m_pictures;
};
