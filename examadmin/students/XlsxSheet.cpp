/*
 * Turns the bytes of an .xlsx package into rows of cell texts. firstSheet() opens the zip, follows
 * the workbook and its relations to the path of the first sheet, then loads two lookup lists: the
 * shared strings and, for each cell style, whether it shows a date. Only after that does it walk
 * the sheet itself, because a cell may hold just an index into the strings, or a bare number whose
 * style decides how it reads. A refusal at any step sets the problem text and gives back no rows,
 * not even those already read.
 */
#include "examadmin/students/XlsxSheet.h"

#include "examadmin/zip/ZipArchive.h"

#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>

#include <cmath>

namespace XlsxSheet {
namespace {

// A sheet of a school's roster never comes near these.
constexpr qint64 kPartLimit = 64 << 20;
// The number of column XFD: 24 * 676 + 6 * 26 + 4 = 16384.
constexpr int kMaxColumns = 16384;
// Compared with the number a row carries, not with the count of rows kept, so a single row
// numbered 1048577 refuses the sheet.
constexpr int kMaxRows = 1048576;

// Number formats Excel knows by number that show dates or times.
bool builtInDateFormat(int id)
{
    // Asked only for ids the workbook does not define itself. Id 14 gives true; 23 to 26 lie in a
    // gap and stay plain numbers.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// A format code shows a date when it has a date or time letter outside
// quoted text and brackets ("yyyy-mm-dd", "yyyy\"年\"m\"月\"d\"日\"").
bool dateFormatCode(const QString& code)
{
    // Letters in quotes or brackets don't count: the d in "[Red]0.00" belongs to a colour, so that
    // format still shows a number.
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // The character after a backslash is literal, so both are passed over. This comes before
        // the quote test, so an escaped quote doesn't open quoted text.
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('['))
            ++bracket;
        else if (!quoted && c == QLatin1Char(']'))
            bracket = qMax(0, bracket - 1);
        else if (!quoted && bracket == 0 && QStringLiteral("ymdhsYMDHS").contains(c))
            return true;
    }
    return false;
}

// For every cell style (index of cellXfs), whether it shows a date.
QList<bool> dateStyles(const QByteArray& stylesXml)
{
    // The lookup below prefers these to the built-in ids. It works in one pass because the format
    // puts numFmts ahead of cellXfs in the styles part.
    QHash<int, bool> customDate;
    QList<bool> styles;
    QXmlStreamReader xml(stylesXml);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // xf elements also stand under cellStyleXfs. Taking those in would shift the list, whose
        // positions must match the s attribute of the cells.
        if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("numFmt"))
            customDate.insert(a.value(QLatin1String("numFmtId")).toInt(),
                              dateFormatCode(a.value(QLatin1String("formatCode")).toString()));
        else if (xml.name() == QLatin1String("cellXfs"))
            inCellXfs = true;
        else if (xml.name() == QLatin1String("xf") && inCellXfs) {
            const int id = a.value(QLatin1String("numFmtId")).toInt();
            styles << (customDate.contains(id) ? customDate.value(id) : builtInDateFormat(id));
        }
    }
    return styles;
}

// The text of the element the reader stands on (<si> or <is>): its <t>, or
// its runs' <t> one after another, phonetic guides left out.
QString runsText(QXmlStreamReader& xml)
{
    QString text;
    // The element the reader stands on is already open, hence 1. The loop ends on its closing tag,
    // which is where firstSheet() needs the reader to go on with the cell.
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("t") && phonetic == 0) {
                // readElementText() also consumes the closing </t>, so this element must not be
                // added to depth.
                text += xml.readElementText();
                continue;
            }
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
        } else if (xml.isEndElement()) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
        }
    }
    return text;
}

// Each <si> adds one entry, even when its text is empty: cells refer to strings by position, and a
// skipped entry would shift all later ones.
QStringList sharedStrings(const QByteArray& xmlBytes)
{
    QStringList strings;
    QXmlStreamReader xml(xmlBytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings << runsText(xml);
    }
    return strings;
}

// "B12" -> column 1 (from 0); -1 when it names no column.
int columnOf(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            break;
        // Base 26 with digits 1 to 26 and no zero: "B" gives 2, "AA" gives 1 * 26 + 1 = 27,
        // returned as 1 and 26.
        column = column * 26 + (c.unicode() - 'A' + 1);
        // Stopping at a fourth letter also keeps a long run of letters from overflowing the int.
        if (++letters > 3)
            return -1;
    }
    return letters == 0 || column > kMaxColumns ? -1 : column - 1;
}

QString numberText(double value)
{
    // Infinity and values too large are kept away from the cast to qint64, which can't hold them.
    // So 15005.0 reads "15005".
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Fifteen significant digits hide the binary remainder: 0.30000000000000004 reads "0.3".
    return QString::number(value, 'g', 15);
}

// The whole part of the serial counts days from the base, the fraction is the time of day. 39692
// gives 2008-09-01 and 39692.5 gives 2008-09-01 12:00:00; from 1904 the same day is 38230.
QString dateText(double serial, bool from1904)
{
    const QDate base = from1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const qint64 days = qint64(std::floor(serial));
    // Rounded to the second, because a fraction such as 1/3 of a day has no exact double.
    const int seconds = int(std::lround((serial - double(days)) * 86400.0));
    const QDateTime when = QDateTime(base.addDays(days), QTime(0, 0)).addSecs(seconds);
    return seconds == 0 ? when.date().toString(QStringLiteral("yyyy-MM-dd"))
                        : when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The path inside the package of the workbook's first sheet, and whether
// the workbook counts its dates from 1904.
QString firstSheetPath(const QByteArray& workbookXml, const QByteArray& relationsXml,
                       bool* from1904)
{
    QString relation;
    QXmlStreamReader book(workbookXml);
    while (!book.atEnd()) {
        book.readNext();
        if (!book.isStartElement())
            continue;
        if (book.name() == QLatin1String("workbookPr")) {
            const auto flag = book.attributes().value(QLatin1String("date1904"));
            *from1904 = flag == QLatin1String("1") || flag == QLatin1String("true");
        } else if (book.name() == QLatin1String("sheet") && relation.isEmpty()) {
            // Compared by local name, since the attribute is written with a namespace prefix
            // (r:id). The sheet's own sheetId has another local name and is not taken.
            for (const QXmlStreamAttribute& a : book.attributes())
                if (a.name() == QLatin1String("id"))
                    relation = a.value().toString();
        }
    }
    if (relation.isEmpty())
        return {};
    QXmlStreamReader rels(relationsXml);
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == QLatin1String("Relationship") &&
            rels.attributes().value(QLatin1String("Id")) == relation) {
            const QString target = rels.attributes().value(QLatin1String("Target")).toString();
            // "/xl/worksheets/sheet1.xml" loses its slash; "worksheets/sheet1.xml" is relative to
            // the workbook and gets "xl/" in front.
            return target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                       : QStringLiteral("xl/") + target;
        }
    }
    return {};
}

} // namespace

// Checks only the signature of a zip entry, so other zip packages pass too; firstSheet() finds out
// whether a workbook is inside.
bool looksLikeWorkbook(const QByteArray& bytes)
{
    return bytes.startsWith("PK\x03\x04");
}

QList<QStringList> firstSheet(const QByteArray& bytes, QString* problem)
{
    const auto refuse = [problem](const QString& why) {
        *problem = why;
        return QList<QStringList>();
    };
    const ZipArchive zip(bytes);
    QByteArray workbook;
    QByteArray relations;
    if (!zip.ok() || !zip.read(QStringLiteral("xl/workbook.xml"), &workbook, kPartLimit) ||
        !zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), &relations, kPartLimit))
        return refuse(QStringLiteral("文件不是 Excel 工作簿（.xlsx），或者已经损坏。"));
    bool from1904 = false;
    const QString sheetPath = firstSheetPath(workbook, relations, &from1904);
    QByteArray sheet;
    if (sheetPath.isEmpty() || !zip.read(sheetPath, &sheet, kPartLimit))
        return refuse(QStringLiteral("工作簿的第一张工作表读不出来。"));
    QByteArray part;
    // Both this part and the styles may be absent. Without strings, a cell that refers to one
    // refuses the sheet; without styles, dates come out as plain numbers.
    const QStringList strings = zip.read(QStringLiteral("xl/sharedStrings.xml"), &part, kPartLimit)
                                    ? sharedStrings(part)
                                    : QStringList();
    const QList<bool> dates = zip.read(QStringLiteral("xl/styles.xml"), &part, kPartLimit)
                                  ? dateStyles(part)
                                  : QList<bool>();

    QList<QStringList> rows;
    QXmlStreamReader xml(sheet);
    QStringList row;
    int rowNumber = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("row")) {
            row.clear();
            const int r = xml.attributes().value(QLatin1String("r")).toInt();
            // A row may leave out its number and then follows the one before it.
            rowNumber = r > 0 ? r : rowNumber + 1;
            if (rowNumber > kMaxRows)
                return refuse(QStringLiteral("工作表的行数超出了 Excel 的范围。"));
        } else if (xml.isEndElement() && xml.name() == QLatin1String("row")) {
            bool empty = true;
            for (const QString& cell : std::as_const(row))
                empty = empty && cell.trimmed().isEmpty();
            if (!empty)
                rows << row;
        } else if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            const QXmlStreamAttributes a = xml.attributes();
            // A cell without a reference takes the next free column of its row.
            const int column = a.hasAttribute(QLatin1String("r"))
                                   ? columnOf(a.value(QLatin1String("r")))
                                   : int(row.size());
            if (column < 0)
                return refuse(QStringLiteral("工作表中有单元格的位置不对。"));
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            QString value;
            QString inlineText;
            // Reads up to the closing </c>, skipping children such as the formula, so the outer
            // loop goes on with the next cell.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("v"))
                    value = xml.readElementText();
                else if (xml.name() == QLatin1String("is"))
                    inlineText = runsText(xml);
                else
                    xml.skipCurrentElement();
            }
            QString text;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.toInt(&ok);
                // An empty or non-numeric index is refused as well, rather than passed on as an
                // empty text.
                if (!ok || index < 0 || index >= strings.size())
                    return refuse(QStringLiteral("工作簿的文字表不完整。"));
                text = strings.at(index);
            } else if (type == QLatin1String("inlineStr")) {
                text = inlineText;
            } else if (type == QLatin1String("b")) {
                text =
                    value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                text = value;
            } else if (!value.isEmpty()) {
                bool ok = false;
                const double number = value.toDouble(&ok);
                // value() gives false for a style beyond the list, so such a cell reads as a
                // number.
                text = !ok                  ? value
                       : dates.value(style) ? dateText(number, from1904)
                                            : numberText(number);
            }
            // Fills the gap left by missing cells: after A1, a C1 first adds an empty text for B.
            // A cell that comes late or twice overwrites its place instead of lengthening the row.
            while (row.size() < column)
                row << QString();
            if (row.size() == column)
                row << text;
            else
                row[column] = text;
        }
    }
    // The loop also ends on broken XML, so without this check a truncated sheet would pass as a
    // shorter one.
    if (xml.hasError())
        return refuse(QStringLiteral("工作表已经损坏（") + xml.errorString() +
                      QStringLiteral("）。"));
    return rows;
}

} // namespace XlsxSheet
