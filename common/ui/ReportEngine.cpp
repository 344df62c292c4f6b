/*
 * Turns a layout and its rows into painted pages in two passes. paginate first decides, in
 * millimetres, which band goes where on which page; render then walks those placements and paints
 * them through paintBand and paintItem, converting to device units. Splitting the work this way
 * makes the total number of pages known before page one is painted. PDF export is the same
 * rendering aimed at a file. Placements point at bands inside the engine's own layout, so they
 * must not outlive it.
 */
#include "common/ui/ReportEngine.h"

#include "common/ui/DisplayFormat.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <limits>

ReportItem ReportItem::makeText(const QRectF& rect, const QString& text)
{
    ReportItem item;
    item.kind = Kind::Text;
    item.rect = rect;
    item.text = text;
    return item;
}

ReportItem ReportItem::makeLabel(const QRectF& rect, const QString& name, const QString& caption)
{
    ReportItem item;
    item.kind = Kind::Label;
    item.rect = rect;
    item.name = name;
    item.text = caption;
    return item;
}

ReportItem ReportItem::makeField(const QRectF& rect, const QString& field, const QString& format,
                                 const QString& caption)
{
    ReportItem item;
    item.kind = Kind::Field;
    item.rect = rect;
    item.field = field;
    item.format = format;
    item.text = caption;
    return item;
}

// The pattern is kept unfilled, because the page count is known only after pagination; itemText
// fills it while painting.
ReportItem ReportItem::makePageNumber(const QRectF& rect, const QString& pattern)
{
    ReportItem item;
    item.kind = Kind::PageNumber;
    item.rect = rect;
    item.text = pattern;
    return item;
}

ReportItem ReportItem::makeSummary(const QRectF& rect, Function function, const QString& field,
                                   const QString& format, const QString& caption)
{
    ReportItem item;
    item.kind = Kind::Summary;
    item.rect = rect;
    item.function = function;
    item.field = field;
    item.format = format;
    item.text = caption;
    return item;
}

// The rectangle holds two end points, not an area: a level rule has height 0 and a line running up
// or left has a negative size. Normalizing it or skipping it as empty would change or lose the
// line.
ReportItem ReportItem::makeLine(double x1, double y1, double x2, double y2, double width)
{
    ReportItem item;
    item.kind = Kind::Line;
    item.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    item.lineWidth = width;
    return item;
}

ReportItem ReportItem::makePicture(const QRectF& rect, const QString& name)
{
    ReportItem item;
    item.kind = Kind::Picture;
    item.rect = rect;
    item.name = name;
    return item;
}

ReportEngine::ReportEngine(ReportLayout layout) : m_layout(std::move(layout)) {}

// A name that was not set gives an empty text, so a Label item then prints its caption alone.
QString ReportEngine::labelText(const QString& name) const
{
    return m_labels.value(name);
}

QPageLayout ReportEngine::pageLayout() const
{
    return QPageLayout(QPageSize(m_layout.pageSize), m_layout.orientation, m_layout.margins,
                       QPageLayout::Millimeter);
}

// A record set takes precedence over text rows, even when it has no rows itself.
int ReportEngine::rowCount() const
{
    return m_recordset ? m_recordset->RecordCount() : int(m_textRows.size());
}

// Stacks the bands down the page and starts a new page when the next one would reach into the
// footer. With 267 mm of content, a header of 40 and a footer of 10, rows may fill 40 to 257: 27
// rows of 8 mm end at 256, and the 28th opens page two. A report without rows still gives one
// page.
QVector<ReportEngine::Page> ReportEngine::paginate() const
{
    const double content = pageLayout().paintRect(QPageLayout::Millimeter).height();
    const ReportBand& header = m_layout.pageHeader;
    const ReportBand& footer = m_layout.pageFooter;
    const double top = qMax(0.0, header.height);
    const double bottom = content - qMax(0.0, footer.height);
    // Adding up fractional heights leaves small rounding errors; without this margin a band that
    // exactly fills the page could be pushed to the next.
    constexpr double kTolerance = 1e-6;

    QVector<Page> pages;
    Page page;
    double y = 0;
    auto startPage = [&] {
        page.clear();
        if (header.height > 0)
            page.append({&header, -1, 0});
        y = top;
    };
    // The footer sits at a fixed height, however little of the page is filled.
    auto finishPage = [&] {
        if (footer.height > 0)
            page.append({&footer, -1, bottom});
        pages.append(page);
    };
    auto place = [&](const ReportBand& band, int row) {
        if (band.height <= 0)
            return;
        // A band that does not fit goes to the next page; one taller than a
        // whole page is printed on a page of its own and cut at its foot.
        if (y + band.height > bottom + kTolerance && y > top + kTolerance) {
            finishPage();
            startPage();
        }
        // After an oversized band y lies beyond the bottom, so the next band with a height starts
        // a new page.
        page.append({&band, row, y});
        y += band.height;
    };

    startPage();
    place(m_layout.reportHeader, -1);
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row)
        place(m_layout.detail, row);
    place(m_layout.reportFooter, -1);
    finishPage();
    return pages;
}

// Works over all rows at each call, so a summary placed in a page header shows the report's total,
// not the page's. Text rows support only the count of rows; other summaries of them come out
// empty.
QString ReportEngine::summaryText(const ReportItem& item) const
{
    const Recordset* rs = m_recordset.get();
    const int rows = rowCount();
    const int column = rs && !item.field.isEmpty() ? rs->columnIndex(item.field) : -1;
    if (item.function == ReportItem::Function::Count && item.field.isEmpty())
        return DisplayFormat::text(QVariant(double(rows)), Schema::Kind::Number, item.format);
    if (column < 0 || rs->fieldKind(column) == Schema::Kind::Binary)
        return QString();

    // Null values and texts that are no number take no part, as in any sum.
    int count = 0;
    // For the values 80, null, "absent" and 90, Sum gives 170 and Average 85, over two numbers.
    // Count gives 3, since it takes a text that is no number as well.
    double sum = 0;
    // Starting from the infinities lets the first number replace both, whatever its sign.
    double highest = -std::numeric_limits<double>::infinity();
    double lowest = std::numeric_limits<double>::infinity();
    for (int row = 0; row < rows; ++row) {
        const QVariant value = rs->valueAt(row, column);
        if (!value.isValid() || value.isNull())
            continue;
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok && item.function != ReportItem::Function::Count)
            continue;
        ++count;
        sum += v;
        highest = qMax(highest, v);
        lowest = qMin(lowest, v);
    }

    // With no values to work on, Count and Sum print 0, while the other functions print nothing
    // rather than an infinity or a division by zero.
    double result = 0;
    switch (item.function) {
    case ReportItem::Function::Count:
        result = count;
        break;
    case ReportItem::Function::Sum:
        result = sum;
        break;
    case ReportItem::Function::Highest:
        if (count == 0)
            return QString();
        result = highest;
        break;
    case ReportItem::Function::Lowest:
        if (count == 0)
            return QString();
        result = lowest;
        break;
    case ReportItem::Function::Average:
        if (count == 0)
            return QString();
        result = sum / count;
        break;
    }
    return DisplayFormat::text(QVariant(result), Schema::Kind::Number, item.format);
}

// The caption is printed even when the value is missing. A Field item outside the detail band gets
// row -1 and so shows its caption only.
QString ReportEngine::itemText(const ReportItem& item, int row, int page, int pages) const
{
    switch (item.kind) {
    case ReportItem::Kind::Text:
        return item.text;
    case ReportItem::Kind::Label:
        return item.text + labelText(item.name);
    case ReportItem::Kind::PageNumber:
        // QString::arg replaces the lowest-numbered marker left, so the pattern needs both:
        // "%1/%2" on page 2 of 5 gives "2/5", but "%2" alone would show the page number.
        return QString(item.text).arg(page).arg(pages);
    case ReportItem::Kind::Summary:
        return item.text + summaryText(item);
    case ReportItem::Kind::Field: {
        const Recordset* rs = m_recordset.get();
        if (!rs) {
            const int field = int(m_textFields.indexOf(item.field));
            if (row < 0 || row >= m_textRows.size() || field < 0)
                return item.text;
            // A row shorter than the field list gives an empty text here.
            return item.text + m_textRows.at(row).value(field);
        }
        const int column = rs ? rs->columnIndex(item.field) : -1;
        if (row < 0 || column < 0 || rs->fieldKind(column) == Schema::Kind::Binary)
            return item.text;
        return item.text +
               DisplayFormat::text(rs->valueAt(row, column), rs->fieldKind(column), item.format);
    }
    case ReportItem::Kind::Line:
    case ReportItem::Kind::Picture:
        break;
    }
    return QString();
}

// The box is already in device units; scale is needed only for the pen, whose width the item gives
// in millimetres.
void ReportEngine::paintItem(QPainter& painter, const ReportItem& item, const QRectF& box, int row,
                             int page, int pages, double scale) const
{
    switch (item.kind) {
    case ReportItem::Kind::Line: {
        QPen pen(Qt::black);
        // Qt draws a pen of width 0 one pixel wide at any resolution, so a minimum of 0.05 mm
        // keeps thin rules visible.
        pen.setWidthF(qMax(0.05, item.lineWidth) * scale);
        painter.setPen(pen);
        painter.drawLine(box.topLeft(), box.bottomRight());
        return;
    }
    case ReportItem::Kind::Picture: {
        const QImage picture = m_pictures.value(item.name);
        if (picture.isNull())
            return;
        // The picture keeps its proportions and is centred: a square one in a box of 36 by 45 mm
        // becomes 36 by 36, with 4.5 mm free above and below.
        QSizeF size = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), size);
        target.moveCenter(box.center());
        painter.drawImage(target, picture);
        return;
    }
    default:
        break;
    }
    const QString text = itemText(item, row, page, pages);
    if (text.isEmpty())
        return;
    QFont font(m_layout.fontFamily);
    font.setPointSizeF(item.pointSize);
    font.setBold(item.bold);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The text must be measured for the device painted on; with screen metrics the widths would
    // not match the box and the text would be shortened at the wrong place.
    const QFontMetricsF metrics(font, painter.device());
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, int(item.alignment) | Qt::TextSingleLine, shown);
}

void ReportEngine::paintBand(QPainter& painter, const Placement& placement, int page, int pages,
                             double scale) const
{
    for (const ReportItem& item : placement.band->items) {
        const QRectF mm = item.rect.translated(0, placement.y);
        const QRectF box(mm.x() * scale, mm.y() * scale, mm.width() * scale, mm.height() * scale);
        paintItem(painter, item, box, placement.row, page, pages, scale);
    }
}

bool ReportEngine::render(QPagedPaintDevice* device) const
{
    if (!device)
        return false;
    device->setPageLayout(pageLayout());
    // Done before painting, since page numbers may show the total.
    const QVector<Page> pages = paginate();
    QPainter painter;
    if (!painter.begin(device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Device units per millimetre; the painter's origin is the top-left
    // corner inside the margins.
    const double scale = device->logicalDpiY() / 25.4;
    for (int i = 0; i < pages.size(); ++i) {
        // Beginning to paint already opens the first page, so a new one is asked for only between
        // pages.
        if (i > 0)
            device->newPage();
        for (const Placement& placement : pages[i])
            paintBand(painter, placement, i + 1, int(pages.size()), scale);
    }
    return painter.end();
}

bool ReportEngine::exportPdf(const QString& path) const
{
    // Written aside and put in place when complete: a failed export leaves
    // no partial file, and a file that was there stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        // The inner block ends the writer's life before the file it writes to is committed.
        QPdfWriter writer(&file);
        // Must come before render, which derives its scale from the resolution.
        writer.setResolution(600);
        writer.setTitle(m_labels.value(QStringLiteral("title"), m_layout.name));
        writer.setCreator(QStringLiteral("Zelbrin考试及学生档案管理系统"));
        if (!render(&writer)) {
            file.cancelWriting();
            return false;
        }
    }
    // Also fails when an earlier write to the file failed, for instance on a full disk.
    return file.commit();
}
