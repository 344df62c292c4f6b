/*
 * Exports a recordset to an .xlsx file through libxlsxwriter. The columns are resolved once to a
 * field index and a kind, and the cell loop then uses these to choose between number, date and
 * text cells. The workbook is written to a staged file, which is committed only after the workbook
 * has closed without error. Every failure comes back as a message, and an empty text means
 * success.
 */
#include "examadmin/grading/ResultsWorkbook.h"

#include "common/db/Schema.h"
#include "common/util/StagedFile.h"

#include <QDateTime>
#include <QFile>

#include <xlsxwriter.h>

namespace ResultsWorkbook {
namespace {

// The kind a results column holds. A joined list reads kaoshishijian as
// stored text (the name is also a number column of the papers), so the
// results table itself says what each column is.
Schema::Kind kindOf(const QString& field)
{
    // A field that the table does not list, or a table the schema does not know, counts as text,
    // so its values are written as they read.
    const Schema::Table* table = Schema::table(QStringLiteral("kaoshichengji"));
    if (const Schema::Column* column = table ? Schema::column(*table, field) : nullptr)
        return column->kind;
    return Schema::Kind::Text;
}

QDateTime dateTimeOf(const QVariant& value)
{
    // Takes a real date-time as it is and otherwise parses the text, first in the schema's format
    // and then as ISO. The result is invalid when neither fits, so callers must check it.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    QDateTime time = QDateTime::fromString(value.toString(), Schema::dateTimeFormat());
    if (!time.isValid())
        time = QDateTime::fromString(value.toString(), Qt::ISODate);
    return time;
}

lxw_datetime toExcel(const QDateTime& time)
{
    // Expects a valid time. Milliseconds are dropped, as only whole seconds are passed on.
    const QDate d = time.date();
    const QTime t = time.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
}

QString reasonOf(lxw_error error)
{
    return QStringLiteral("Excel 文件没有写成：") + QString::fromUtf8(lxw_strerror(error));
}

} // namespace

QString write(const QString& path, const Recordset& rows, const QList<GridColumn>& columns)
{
    StagedFile staged(path);
    if (staged.path().isEmpty())
        return QStringLiteral("Excel 文件没有写成：") + path + QStringLiteral("：") +
               staged.error();
    // The library takes the path as bytes, so it is converted to the encoding the system uses for
    // file names.
    const QByteArray file = QFile::encodeName(staged.path());
    lxw_workbook* book = workbook_new(file.constData());
    if (!book)
        return QStringLiteral("Excel 文件没有写成：") + path;
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* heading = workbook_add_format(book);
    format_set_bold(heading);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd hh:mm:ss");

    // Both lists run parallel to columns. A negative field index marks a column the set does not
    // have: it keeps its heading, and its cells stay blank.
    QList<int> fields;
    QList<Schema::Kind> kinds;
    for (int c = 0; c < columns.size(); ++c) {
        const GridColumn& column = columns.at(c);
        fields << rows.columnIndex(column.field);
        kinds << kindOf(column.field);
        const QByteArray text = column.heading.toUtf8();
        worksheet_write_string(sheet, 0, lxw_col_t(c), text.constData(), heading);
        // A date-time such as 2024-05-06 08:30:00 takes 19 characters, so 20 shows it whole.
        const double width = kinds.last() == Schema::Kind::DateTime ? 20 : 14;
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
    }

    for (int r = 0; r < rows.RecordCount(); ++r) {
        // Row 0 holds the headings, so record 0 goes to row 1.
        const auto row = lxw_row_t(r + 1);
        for (int c = 0; c < columns.size(); ++c) {
            if (fields.at(c) < 0)
                continue;
            const QVariant value = rows.valueAt(r, fields.at(c));
            // A null leaves the cell blank; converted, it would show as the number 0.
            if (value.isNull())
                continue;
            const auto col = lxw_col_t(c);
            switch (kinds.at(c)) {
            case Schema::Kind::Number:
            case Schema::Kind::Flag:
                worksheet_write_number(sheet, row, col, value.toDouble(), nullptr);
                break;
            case Schema::Kind::DateTime: {
                const QDateTime time = dateTimeOf(value);
                if (time.isValid()) {
                    lxw_datetime when = toExcel(time);
                    worksheet_write_datetime(sheet, row, col, &when, date);
                    break;
                }
                // A date-time that cannot be read is written as its stored text, so the value is
                // not lost from the sheet.
                [[fallthrough]];
            }
            default: {
                const QByteArray text = value.toString().toUtf8();
                worksheet_write_string(sheet, row, col, text.constData(), nullptr);
                break;
            }
            }
        }
    }
    // Closing writes the file and frees the book with its sheet and formats, so none of them may
    // be used afterwards. It must come before the commit, because until then the staged file is
    // not complete.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR)
        return reasonOf(closed);
    if (!staged.commit())
        return QStringLiteral("Excel 文件没有写成：") + staged.error();
    return QString();
}

} // namespace ResultsWorkbook
