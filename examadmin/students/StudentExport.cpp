/*
 * Builds a workbook at a staged path and commits it to the requested path only once the workbook
 * has closed without error. The heading row is written first, and the same loop finds which record
 * field feeds each sheet column. The record loop then chooses the cell type from the field's kind.
 * Each early return happens before the commit.
 */
#include "examadmin/students/StudentExport.h"

#include "common/db/Schema.h"
#include "common/util/StagedFile.h"

#include <QDateTime>
#include <QFile>

#include <xlsxwriter.h>

namespace StudentExport {

QString writeXlsx(const QString& path, Recordset& rows, const QList<GridColumn>& columns,
                  const std::function<bool(int, int)>& progress)
{
    StagedFile staged(path);
    if (staged.path().isEmpty())
        return QStringLiteral("无法建立文件 %1：%2").arg(path, staged.error());
    const QByteArray file = QFile::encodeName(staged.path());
    lxw_workbook* book = workbook_new(file.constData());
    if (!book)
        return QStringLiteral("无法建立文件 %1").arg(path);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "学生");
    lxw_format* heading = workbook_add_format(book);
    format_set_bold(heading);
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");

    // Field index per sheet column, looked up once instead of for each cell. A column the records
    // lack gets a negative index: its heading stays, its cells remain empty.
    QList<int> fields;
    for (int c = 0; c < columns.size(); ++c) {
        fields << rows.columnIndex(columns.at(c).field);
        worksheet_write_string(sheet, 0, lxw_col_t(c), columns.at(c).heading.toUtf8().constData(),
                               heading);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 14, nullptr);
    }

    const int total = rows.RecordCount();
    for (int r = 0; r < total; ++r) {
        // Asked at rows 0, 500, 1000 and so on. Closing the book is also what frees it, so a
        // cancelled export must do it too.
        if (progress && r % 500 == 0 && !progress(r, total)) {
            workbook_close(book);
            return QStringLiteral("导出已取消。");
        }
        // Sheet row 0 holds the headings, so record 0 goes to row 1.
        const lxw_row_t sheetRow = lxw_row_t(r + 1);
        for (int c = 0; c < fields.size(); ++c) {
            const int field = fields.at(c);
            if (field < 0)
                continue;
            const QVariant value = rows.valueAt(r, field);
            if (!value.isValid() || value.isNull())
                continue;
            const lxw_col_t col = lxw_col_t(c);
            switch (rows.fieldKind(field)) {
            case Schema::Kind::Number:
            case Schema::Kind::Flag:
                worksheet_write_number(sheet, sheetRow, col, value.toDouble(), nullptr);
                break;
            case Schema::Kind::DateTime: {
                const QDateTime t = value.toDateTime();
                // The time of day is kept in the cell, though the date format shows only the day.
                lxw_datetime when{t.date().year(), t.date().month(),  t.date().day(),
                                  t.time().hour(), t.time().minute(), double(t.time().second())};
                worksheet_write_datetime(sheet, sheetRow, col, &when, dateFormat);
                break;
            }
            case Schema::Kind::Binary:
                break;
            case Schema::Kind::Text:
                worksheet_write_string(sheet, sheetRow, col, value.toString().toUtf8().constData(),
                                       nullptr);
                break;
            }
        }
    }
    // The answer is ignored: all rows are in, so it is too late to cancel.
    if (progress)
        progress(total, total);
    // The library writes the file here and frees the book whatever the result, so disk errors
    // appear only now and the book must not be used again.
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR)
        return QStringLiteral("文件 %1 没有写成：%2")
            .arg(path, QString::fromUtf8(lxw_strerror(error)));
    if (!staged.commit())
        return QStringLiteral("文件 %1 没有写成：%2").arg(path, staged.error());
    return QString();
}

} // namespace StudentExport
