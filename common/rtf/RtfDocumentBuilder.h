#pragma once

#include <QTextCursor>
#include <QTextFormat>

#include <vector>

class QTextDocument;
class QTextTable;

namespace Rtf {

// One cell of a table row definition (\cellx and the cell marks before it).
struct CellDef
{
    int right = 0; // twips from the row's left edge
    bool mergeFirst = false;
    bool merged = false;
    bool vmergeFirst = false;
    bool vmerged = false;
    bool bordered = false;
};

// Puts paragraphs, text runs, pictures and tables into a QTextDocument in
// the order the RTF gives them. A paragraph mark only ends the current
// paragraph; the next one is opened when content for it arrives, so the
// mark of a document's last paragraph adds no empty paragraph.
//
// A table is collected row by row and put into the document whole when it
// ends: QTextTable rebuilds its cell grid after every change of shape, so
// growing it a row at a time would take time in the square of its size.
class DocumentBuilder
{
public:
    static constexpr int MaxColumns = 64;
    static constexpr int MaxCells = 50000; // per document; later rows become paragraphs

    explicit DocumentBuilder(QTextDocument* doc);

    void insertText(const QString& text, const QTextCharFormat& format, bool inTable);
    void insertImage(const QTextImageFormat& format, bool inTable);
    void endParagraph(const QTextBlockFormat& format, bool inTable);
    void endCell(const QTextBlockFormat& format, bool inTable);
    void endRow(const std::vector<CellDef>& row);
    void finish(const QTextBlockFormat& format);

    // The cell definitions of the row being read; rows take them when they open.
    void setRowDefinition(const std::vector<CellDef>& row) { m_rowDef = row; }

private:
    struct Item
    {
        enum Kind { Text, Image, Break } kind;
        QString text;
        QTextFormat format; // character, image or (for a break) block format
    };
    struct Cell
    {
        std::vector<Item> items;
        QTextBlockFormat lastFormat;
        bool breakPending = false;
    };
    struct Row
    {
        std::vector<Cell> cells;
        std::vector<CellDef> defs;
    };

    bool tableWanted(bool inTable) const;
    void prepare(bool inTable);
    Cell* currentCell();
    void closeTable();
    void fillCell(QTextCursor cursor, const Cell& cell);
    void applyMerges(QTextTable* table);

    QTextCursor m_cursor;
    bool m_breakPending = false;

    bool m_tableOpen = false;
    bool m_rowEnded = false;
    int m_column = 0;
    int m_cellsLeft = MaxCells;
    std::vector<CellDef> m_rowDef;
    std::vector<Row> m_rows;
};

} // namespace Rtf
