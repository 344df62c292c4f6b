#include "RtfDocumentBuilder.h"

#include "RtfUnits.h"

#include <QTextDocument>
#include <QTextTable>

namespace Rtf {

DocumentBuilder::DocumentBuilder(QTextDocument* doc) : m_cursor(doc)
{
    // One edit block for the whole document: the document then neither
    // reports nor lays out each insertion on its own.
    m_cursor.beginEditBlock();
}

bool DocumentBuilder::tableWanted(bool inTable) const
{
    if (!inTable)
        return false;
    if (m_tableOpen && !m_rowEnded)
        return true;
    // A new row must fit in what is left of the cell allowance.
    return m_cellsLeft >= qBound(1, int(m_rowDef.size()), MaxColumns);
}

void DocumentBuilder::prepare(bool inTable)
{
    if (tableWanted(inTable)) {
        if (!m_tableOpen || m_rowEnded) {
            m_tableOpen = true;
            m_rowEnded = false;
            m_column = 0;
            m_rows.emplace_back();
            m_cellsLeft -= qBound(1, int(m_rowDef.size()), MaxColumns);
        }
        Cell* cell = currentCell();
        if (cell->breakPending) {
            cell->items.push_back({Item::Break, QString(), cell->lastFormat});
            cell->breakPending = false;
        }
        return;
    }
    if (m_tableOpen)
        closeTable();
    if (m_breakPending) {
        m_cursor.insertBlock();
        m_breakPending = false;
    }
}

DocumentBuilder::Cell* DocumentBuilder::currentCell()
{
    std::vector<Cell>& cells = m_rows.back().cells;
    // Text past the last column that fits joins the row's last cell.
    const int column = qMin(m_column, MaxColumns - 1);
    if (int(cells.size()) <= column)
        cells.resize(size_t(column) + 1);
    return &cells[size_t(column)];
}

void DocumentBuilder::insertText(const QString& text, const QTextCharFormat& format, bool inTable)
{
    prepare(inTable);
    if (m_tableOpen)
        currentCell()->items.push_back({Item::Text, text, format});
    else
        m_cursor.insertText(text, format);
}

void DocumentBuilder::insertImage(const QTextImageFormat& format, bool inTable)
{
    prepare(inTable);
    if (m_tableOpen)
        currentCell()->items.push_back({Item::Image, QString(), format});
    else
        m_cursor.insertImage(format);
}

void DocumentBuilder::endParagraph(const QTextBlockFormat& format, bool inTable)
{
    prepare(inTable);
    if (m_tableOpen) {
        Cell* cell = currentCell();
        cell->lastFormat = format;
        cell->breakPending = true;
        return;
    }
    m_cursor.setBlockFormat(format);
    m_breakPending = true;
}

void DocumentBuilder::endCell(const QTextBlockFormat& format, bool inTable)
{
    if (!tableWanted(inTable)) {
        endParagraph(format, false);
        return;
    }
    prepare(true);
    Cell* cell = currentCell();
    cell->lastFormat = format;
    cell->breakPending = false; // the cell mark ends the paragraph a \par ended
    ++m_column;
}

void DocumentBuilder::endRow(const std::vector<CellDef>& row)
{
    if (!m_tableOpen || m_rowEnded)
        return;
    m_rows.back().defs = row;
    m_rowEnded = true;
}

void DocumentBuilder::finish(const QTextBlockFormat& format)
{
    if (m_tableOpen)
        closeTable();
    else if (!m_breakPending)
        m_cursor.setBlockFormat(format);
    m_cursor.endEditBlock();
}

void DocumentBuilder::closeTable()
{
    m_tableOpen = false;
    const int rows = int(m_rows.size());
    int columns = 1;
    for (const Row& row : m_rows)
        columns = qMax(columns, qMax(int(row.cells.size()), int(row.defs.size())));
    columns = qMin(columns, MaxColumns);

    // Widths and borders from the first row's definition.
    const std::vector<CellDef>& defs = m_rows.front().defs;
    QTextTableFormat format;
    format.setCellPadding(3);
    format.setCellSpacing(0);
    format.setBorderCollapse(true);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    bool bordered = false;
    if (int(defs.size()) == columns) {
        QList<QTextLength> widths;
        int left = 0;
        for (const CellDef& d : defs) {
            widths.append(QTextLength(QTextLength::FixedLength,
                                      qBound(1, d.right - left, MaxTwips) / TwipsPerPixel));
            left = qMax(left, d.right);
        }
        format.setColumnWidthConstraints(widths);
    }
    for (const CellDef& d : defs)
        bordered = bordered || d.bordered;
    format.setBorder(bordered ? 1 : 0);

    // The paragraph before the table ends where the table begins.
    m_breakPending = false;
    QTextTable* table = m_cursor.insertTable(rows, columns, format);
    for (int r = 0; r < rows; ++r) {
        const std::vector<Cell>& cells = m_rows[size_t(r)].cells;
        for (int c = 0; c < int(cells.size()) && c < columns; ++c)
            fillCell(table->cellAt(r, c).firstCursorPosition(), cells[size_t(c)]);
    }
    applyMerges(table);
    m_rows.clear();
    m_cursor = table->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextBlock);
}

void DocumentBuilder::fillCell(QTextCursor cursor, const Cell& cell)
{
    for (const Item& item : cell.items) {
        switch (item.kind) {
        case Item::Text:
            cursor.insertText(item.text, item.format.toCharFormat());
            break;
        case Item::Image:
            cursor.insertImage(item.format.toImageFormat());
            break;
        case Item::Break:
            cursor.setBlockFormat(item.format.toBlockFormat());
            cursor.insertBlock();
            break;
        }
    }
    cursor.setBlockFormat(cell.lastFormat);
}

void DocumentBuilder::applyMerges(QTextTable* table)
{
    const int rows = int(m_rows.size());
    const int columns = table->columns();
    auto def = [&](int r, int c) -> const CellDef* {
        const std::vector<CellDef>& row = m_rows[size_t(r)].defs;
        return c < int(row.size()) ? &row[size_t(c)] : nullptr;
    };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const CellDef* d = def(r, c);
            if (!d)
                break;
            int rowSpan = 1;
            int columnSpan = 1;
            if (d->mergeFirst) {
                while (c + columnSpan < columns && def(r, c + columnSpan) &&
                       def(r, c + columnSpan)->merged)
                    ++columnSpan;
            } else if (d->vmergeFirst && !d->merged) {
                while (r + rowSpan < rows && def(r + rowSpan, c) && def(r + rowSpan, c)->vmerged &&
                       !def(r + rowSpan, c)->mergeFirst)
                    ++rowSpan;
            }
            if (rowSpan > 1 || columnSpan > 1)
                table->mergeCells(r, c, rowSpan, columnSpan);
        }
    }
}

} // namespace Rtf
