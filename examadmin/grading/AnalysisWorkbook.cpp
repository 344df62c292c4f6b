/*
 * Writes the analysis through libxlsxwriter into a staged file and commits it once the workbook
 * has been closed without error. write makes the workbook and the shared formats, then three
 * functions add one sheet each, in the order the tabs appear. Sheets and formats belong to the
 * workbook and are valid until workbook_close. Row 0 of a sheet holds its headings, so data starts
 * at row 1.
 */
#include "examadmin/grading/AnalysisWorkbook.h"

#include "common/util/StagedFile.h"
#include "examadmin/grading/AnalysisText.h"

#include <QFile>

#include <xlsxwriter.h>

namespace AnalysisWorkbook {
namespace {

struct Sheet
{
    lxw_worksheet* sheet;
    lxw_format* heading;
};

void text(lxw_worksheet* sheet, int row, int col, const QString& value,
          lxw_format* format = nullptr)
{
    // The bytes need a variable of their own, since constData points into them during the call.
    const QByteArray bytes = value.toUtf8();
    worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(col), bytes.constData(), format);
}

void number(lxw_worksheet* sheet, int row, int col, std::optional<double> value,
            lxw_format* format = nullptr)
{
    // A missing value writes nothing, which leaves the cell blank instead of putting a dash among
    // the numbers.
    if (value)
        worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(col), *value, format);
}

Sheet addSheet(lxw_workbook* book, const QString& name, const QStringList& headings,
               lxw_format* heading)
{
    const QByteArray bytes = name.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, bytes.constData());
    for (int c = 0; c < headings.size(); ++c) {
        text(sheet, 0, c, headings.at(c), heading);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), c == 0 ? 10 : 14, nullptr);
    }
    return {sheet, heading};
}

void writeFigures(lxw_workbook* book, lxw_format* heading, const PaperAnalysis::Result& r)
{
    const Sheet s = addSheet(book, QStringLiteral("试卷统计"),
                             {QStringLiteral("项目"), QStringLiteral("数值")}, heading);
    // Has to follow addSheet, which gave this column a width of 10; the later setting wins, and
    // the captions need the room.
    worksheet_set_column(s.sheet, 0, 0, 24, nullptr);
    const auto figures = AnalysisText::paperFigures(r);
    for (int i = 0; i < figures.size(); ++i) {
        text(s.sheet, i + 1, 0, figures.at(i).first);
        bool isNumber = false;
        // The figures arrive as display texts and are read back, so the sheet holds them rounded
        // to two decimals. A dash does not parse and stays text.
        const double value = figures.at(i).second.toDouble(&isNumber);
        // The paper's number stays text: it is an identifier.
        if (isNumber && i > 0)
            number(s.sheet, i + 1, 1, value);
        else
            text(s.sheet, i + 1, 1, figures.at(i).second);
    }
}

void writeQuestions(lxw_workbook* book, lxw_format* heading, lxw_format* twoDecimals,
                    const PaperAnalysis::Result& r)
{
    const Sheet s =
        addSheet(book, QStringLiteral("试题分析"), AnalysisText::questionHeadings(), heading);
    for (int i = 0; i < r.questions.size(); ++i) {
        const PaperAnalysis::Question& q = r.questions.at(i);
        const int row = i + 1;
        number(s.sheet, row, 0, i + 1);
        text(s.sheet, row, 1, q.type);
        // Unlike the paper's figures, these go in unrounded; the format alone limits what is shown
        // to two decimals.
        number(s.sheet, row, 2, q.fullMarks, twoDecimals);
        number(s.sheet, row, 3, q.mean, twoDecimals);
        number(s.sheet, row, 4, q.facility, twoDecimals);
        number(s.sheet, row, 5, q.sd, twoDecimals);
        number(s.sheet, row, 6, q.discrimination, twoDecimals);
        number(s.sheet, row, 7, q.upperLower, twoDecimals);
        text(s.sheet, row, 8, q.doubts().join(QStringLiteral("、")));
    }
}

void writeChoices(lxw_workbook* book, lxw_format* heading, const PaperAnalysis::Result& r)
{
    QStringList headings = AnalysisText::choiceHeadings();
    headings << QStringLiteral("误选多于正确答案");
    const Sheet s = addSheet(book, QStringLiteral("选项分布"), headings, heading);
    lxw_format* right = workbook_add_format(book);
    format_set_bold(right);
    format_set_bg_color(right, 0xC6EFCE);
    lxw_format* drawsMore = workbook_add_format(book);
    format_set_bg_color(drawsMore, 0xFFC7CE);

    // Counts the choice questions written so far, apart from i: if question 3 is the first with
    // choices, it stands in row 1 but shows the number 3.
    int row = 0;
    for (int i = 0; i < r.questions.size(); ++i) {
        const PaperAnalysis::Question& q = r.questions.at(i);
        if (!q.isChoice())
            continue;
        ++row;
        number(s.sheet, row, 0, i + 1);
        text(s.sheet, row, 1, q.type);
        QStringList drawing;
        for (int c = 0; c < 6; ++c) {
            if (!q.offered[c])
                continue;
            lxw_format* format = nullptr;
            if (q.correct[c]) {
                format = right;
            } else if (q.drawsMoreThanRight(c)) {
                format = drawsMore;
                drawing << PaperAnalysis::choiceLabel(c);
            }
            // The column depends on the choice, not on how many were offered, so choice 4 is
            // always in column 5 and gaps stay blank. The six choices take columns 2 to 7, which
            // is why the next cells are fixed at 8, 9 and 10.
            number(s.sheet, row, 2 + c, q.chosen[c], format);
        }
        number(s.sheet, row, 8, q.unanswered);
        text(s.sheet, row, 9, AnalysisText::rightChoices(q));
        text(s.sheet, row, 10, drawing.join(QStringLiteral("、")));
    }
}

} // namespace

QString write(const QString& path, const PaperAnalysis::Result& result)
{
    StagedFile staged(path);
    // An empty staged path means there is nowhere to write, so the reason is taken from the staged
    // file.
    if (staged.path().isEmpty())
        return QStringLiteral("Excel 文件没有写成：") + path + QStringLiteral("：") +
               staged.error();
    // libxlsxwriter opens the file by a char pointer, so the name is converted to the system's
    // file name encoding.
    const QByteArray file = QFile::encodeName(staged.path());
    lxw_workbook* book = workbook_new(file.constData());
    if (!book)
        return QStringLiteral("Excel 文件没有写成：") + path;
    lxw_format* heading = workbook_add_format(book);
    format_set_bold(heading);
    lxw_format* twoDecimals = workbook_add_format(book);
    format_set_num_format(twoDecimals, "0.00");

    writeFigures(book, heading, result);
    writeQuestions(book, heading, twoDecimals, result);
    writeChoices(book, heading, result);

    // The file is assembled and written here, so errors such as a full disk show up at this call.
    // It also frees the workbook, even on failure; book, its sheets and its formats must not be
    // used afterwards.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR)
        return QStringLiteral("Excel 文件没有写成：") + QString::fromUtf8(lxw_strerror(closed));
    // Commits after closing, when the file is complete; the earlier returns leave without
    // committing.
    if (!staged.commit())
        return QStringLiteral("Excel 文件没有写成：") + staged.error();
    return QString();
}

} // namespace AnalysisWorkbook
