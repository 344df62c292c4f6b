/*
 * Turns the bytes of a CSV file or an Excel workbook into new student records in two stages. check
 * parses the bytes, maps the first row's headings to student columns, converts the cells and sorts
 * the rows into accepted and refused, reading the database but not changing it. write inserts the
 * rows it is given in one transaction, after adding values that the list tables lack. It does not
 * repeat the checks, so it should be given accepted rows, and a student number stored in the
 * meantime surfaces there as a database error.
 */
#include "examadmin/students/StudentImport.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/Schema.h"
#include "common/util/Clock.h"
#include "common/util/NewId.h"
#include "common/util/NumberText.h"
#include "examadmin/students/StudentFields.h"
#include "examadmin/students/XlsxSheet.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

namespace StudentImport {
namespace {

// Takes off colons of either width, repeated ones too, then the spaces that stood before them: "学号
// ：" becomes "学号".
QString stripColon(QString heading)
{
    heading = heading.trimmed();
    while (heading.endsWith(QChar(0xFF1A)) || heading.endsWith(QLatin1Char(':')))
        heading.chop(1);
    return heading.trimmed();
}

// Lookup from heading to student column, merged from the three field tables. A later insert
// replaces an earlier one with the same key, so the editor's labels win.
const QHash<QString, QString>& headings()
{
    static const QHash<QString, QString> all = [] {
        QHash<QString, QString> h;
        for (const StudentFields::SheetItem& item : StudentFields::sheetItems())
            h.insert(stripColon(item.label), item.column);
        for (const GridColumn& c : StudentFields::queryColumns())
            h.insert(c.heading, c.field);
        for (const StudentFields::Field& f : StudentFields::editorFields())
            h.insert(stripColon(f.label), f.column);
        return h;
    }();
    return all;
}

// A column the schema does not know counts as text. The schema must contain the student table,
// since the pointer to it is used directly.
Schema::Kind kindOf(const QString& column)
{
    const Schema::Table* student = Schema::table(QStringLiteral("student"));
    const Schema::Column* c = Schema::column(*student, column);
    return c ? c->kind : Schema::Kind::Text;
}

// The list tables that feed the student columns, and their name columns.
struct ListOf
{
    QString column, table, nameColumn;
};

// One entry per student column, so a table can appear twice: zhuanye serves both ruxuezhuanye and
// biyezhuanye.
QList<ListOf> lists()
{
    QList<ListOf> out;
    for (const StudentFields::Field& f : StudentFields::editorFields())
        if (!f.listTable.isEmpty())
            out << ListOf{f.column, f.listTable, f.listColumn};
    return out;
}

} // namespace

// UTF-8 is tried first because its strict byte patterns rarely fit GBK text, while a GBK decoder
// would accept much UTF-8 and yield wrong characters. The fallback uses GB18030, which extends
// GBK. encoding may be null.
QString decode(const QByteArray& bytes, QString* encoding)
{
    QByteArray data = bytes;
    // Left in place, the byte order mark would become part of the first heading, which would then
    // match no column.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // Stateless makes a character cut off at the end of the data an error; otherwise the decoder
    // would hold it back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError()) {
        if (encoding)
            *encoding = QStringLiteral("UTF-8");
        return text;
    }
    QStringDecoder gbk("GB18030");
    if (encoding)
        *encoding = QStringLiteral("GBK");
    return gbk.decode(bytes);
}

// Walks the text once, with quoted telling whether commas and line ends are plain text. The line
// a,"b ""c"", d" gives two fields: a, and b "c", d. A quote never closed runs to the end of the
// text.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    // Closes the last field and the record. Records with nothing but blanks are dropped, so a line
    // of bare commas leaves no row.
    auto endRecord = [&] {
        record << field;
        field.clear();
        fieldStarted = false;
        bool blank = true;
        for (const QString& f : record)
            if (!f.trimmed().isEmpty())
                blank = false;
        if (!blank)
            records << record;
        record.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                // Two quotes inside a quoted field stand for one; the second is skipped so that it
                // does not close the field.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == QLatin1Char('"') && !fieldStarted) {
            // A quote opens a quoted field only as its first character; later, as in 5"6, it is
            // ordinary text. fieldStarted stays true after the closing quote, so a further quote
            // cannot reopen the field.
            quoted = true;
            fieldStarted = true;
        } else if (ch == QLatin1Char(',')) {
            record << field;
            field.clear();
            fieldStarted = false;
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            // A carriage return and line feed together end one record; either alone does too.
            if (ch == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRecord();
        } else {
            field += ch;
            fieldStarted = true;
        }
    }
    // Keeps a last record that has no line end. After a final line end all three tests are false
    // and nothing is added.
    if (fieldStarted || !field.isEmpty() || !record.isEmpty())
        endRecord();
    return records;
}

// An empty result means the heading is not known.
QString columnOf(const QString& heading)
{
    const QString key = stripColon(heading);
    const QString column = headings().value(key);
    if (!column.isEmpty())
        return column;
    if (key == QStringLiteral("学号ID") || key == QStringLiteral("学号"))
        return QStringLiteral("id");
    return QString();
}

// Reads year, month, day separated by - / . or the Chinese signs, with an optional time, or eight
// digits in a row: 2024-3-5, 2024年3月5日 and 20240305 give the same day. Anything else gives an
// invalid QDateTime.
QDateTime readDate(const QString& input)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?"
                       "(?:[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString text = input.trimmed();
    QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        m = compact.match(text);
    if (!m.hasMatch())
        return QDateTime();
    // The pattern checks only digit counts; QDate turns away days such as 2023-02-30.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return QDateTime();
    QTime time(0, 0);
    // The compact pattern has only three groups, so it stops at midnight. Missing seconds read as
    // 0, so 8:30 becomes 08:30:00, while 25:00 makes the whole value invalid.
    if (m.lastCapturedIndex() >= 5 && !m.captured(4).isEmpty()) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid())
            return QDateTime();
    }
    return QDateTime(date, time);
}

QVariantHash defaults()
{
    QVariantHash values;
    // The status the record editor selects first (在读 in the delivered list).
    QSqlQuery q(Db::SharedConnection());
    q.setForwardOnly(true);
    // If the query fails or the list is empty, the key is left out and check then adds no status
    // column.
    if (q.exec(QStringLiteral("select zhuangtaimingcheng from zhuangtaifenlei order by id")) &&
        q.next())
        values.insert(QStringLiteral("dangqianzhuangtai"), q.value(0).toString());
    // The school year runs from September: its first day is the day of entry.
    const QDate today = Clock::GetServerTime().date();
    // On 15 March 2024 this gives 1 September 2023; from 1 September 2024 on it gives that same
    // day.
    const int year = today.month() >= 9 ? today.year() : today.year() - 1;
    values.insert(QStringLiteral("ruxueshijian"), QDateTime(QDate(year, 9, 1), QTime(0, 0)));
    return values;
}

// A field's caption without its colon, for naming it in a sentence.
static QString labelOf(const QString& column)
{
    // The column must be one the editor has, as the result is used without a null test. That holds
    // for the columns columnOf finds, since those of the sheet and the grid are all editor columns
    // too.
    QString label = StudentFields::byColumn(column)->label;
    if (label.endsWith(QChar(0xFF1A)))
        label.chop(1);
    return label;
}

// A fault of the whole file sets problem and ends the check; a fault of one row sets its reason,
// and the other rows go on.
Preview check(const QByteArray& bytes)
{
    Preview p;
    QList<QStringList> records;
    if (XlsxSheet::looksLikeWorkbook(bytes)) {
        p.encoding = QStringLiteral("Excel 工作簿");
        records = XlsxSheet::firstSheet(bytes, &p.problem);
        if (!p.problem.isEmpty())
            return p;
    } else {
        records = parseCsv(decode(bytes, &p.encoding));
    }
    if (records.isEmpty()) {
        p.problem = QStringLiteral("文件中没有数据。");
        return p;
    }
    // Grows in step with p.columns. Headings 学号, an unknown one and 姓名 give the columns id and
    // name with file positions 0 and 2. When a column appears twice, the first one counts.
    QList<int> fileColumn; // per student column of p.columns: its index in the file
    const QStringList& header = records.first();
    for (int i = 0; i < header.size(); ++i) {
        const QString column = columnOf(header.at(i));
        if (column.isEmpty()) {
            if (!header.at(i).trimmed().isEmpty())
                p.unknownHeadings << header.at(i).trimmed();
        } else if (!p.columns.contains(column)) {
            p.columns << column;
            fileColumn << i;
        }
    }
    if (!p.columns.contains(QStringLiteral("id"))) {
        p.problem = QStringLiteral("第一行没有“学号”一列：文件的第一行要写出各列的名称。");
        return p;
    }

    // Fields the file leaves out get the record editor's defaults, shown in
    // the preview like the file's own columns.
    const QVariantHash givenByDefault = defaults();
    QStringList defaulted;
    for (const QString& column :
         {QStringLiteral("dangqianzhuangtai"), QStringLiteral("ruxueshijian")})
        if (!p.columns.contains(column) && givenByDefault.contains(column)) {
            // Appended after the file's columns, so p.columns becomes longer than fileColumn and
            // the cell loop must stop at fileColumn's size. A column that is present but has an
            // empty cell gets no default.
            defaulted << column;
            p.columns << column;
        }

    // Existing numbers are fetched once, which spares a query for each row.
    QSet<QString> stored;
    {
        QSqlQuery q(Db::SharedConnection());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("select id from student"));
        while (q.next())
            stored.insert(q.value(0).toString());
    }
    QHash<QString, int> firstLine; // student number -> line it first appeared on

    for (int r = 1; r < records.size(); ++r) {
        const QStringList& cells = records.at(r);
        Row row;
        row.line = r + 1;
        for (const QString& column : std::as_const(defaulted))
            row.values.insert(column, givenByDefault.value(column));
        for (int c = 0; c < fileColumn.size(); ++c) {
            const QString column = p.columns.at(c);
            // A row shorter than the heading row yields an empty string here, not an index error.
            const QString cell = cells.value(fileColumn.at(c));
            switch (kindOf(column)) {
            case Schema::Kind::DateTime:
                // An empty date is allowed and stored as null; only text that cannot be read as a
                // date refuses the row. The first such cell supplies the reason.
                if (cell.trimmed().isEmpty()) {
                    row.values.insert(column, QVariant());
                } else {
                    const QDateTime date = readDate(cell);
                    if (!date.isValid() && row.reason.isEmpty())
                        row.reason =
                            QStringLiteral("%1“%2”不是日期").arg(labelOf(column), cell.trimmed());
                    row.values.insert(column, date);
                }
                break;
            case Schema::Kind::Number:
                row.values.insert(column, NumberText::read(cell));
                break;
            default:
                // The number is trimmed because it is compared with the stored ones and with
                // earlier rows; other text is kept as written.
                row.values.insert(column, column == QLatin1String("id") ? cell.trimmed() : cell);
            }
        }
        const QString id = row.values.value(QStringLiteral("id")).toString();
        // Problems with the number replace a date reason found above. A missing number comes
        // first, then a repeat within the file, then one already stored.
        if (id.isEmpty())
            row.reason = QStringLiteral("没有学号");
        else if (firstLine.contains(id))
            row.reason = QStringLiteral("学号 %1 与第 %2 行重复").arg(id).arg(firstLine.value(id));
        else if (stored.contains(id))
            row.reason = QStringLiteral("学号 %1 已经存在").arg(id);
        // Refused rows are remembered as well, so a repeat is refused even when the first row
        // failed over a bad date.
        if (!id.isEmpty() && !firstLine.contains(id))
            firstLine.insert(id, row.line);
        (row.reason.isEmpty() ? p.accepted : p.refused) << row;
    }
    return p;
}

// Returns false when progress asks to stop, in which case the commit is not reached. Database
// errors from Db::exec leave as exceptions.
bool write(const QList<Row>& rows, const std::function<bool(int, int)>& progress)
{
    const QSqlDatabase db = Db::SharedConnection();
    Db::Transaction transaction(db);

    // List values the lists lack, each added once.
    for (const ListOf& list : lists()) {
        // Read afresh for each student column, so a major added for ruxuezhuanye is already known
        // when biyezhuanye is handled.
        QSet<QString> known;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("select ") + list.nameColumn + QStringLiteral(" from ") + list.table);
        while (q.next())
            known.insert(q.value(0).toString().trimmed());
        // Table and column names cannot be bound as parameters, so they are joined in from the
        // constant field table; the values are bound.
        const QString insert = QStringLiteral("insert into ") + list.table +
                               QStringLiteral(" (id, ") + list.nameColumn +
                               QStringLiteral(") values (?, ?)");
        for (const Row& row : rows) {
            if (!row.values.contains(list.column))
                continue;
            const QString value = row.values.value(list.column).toString().trimmed();
            if (value.isEmpty() || known.contains(value))
                continue;
            // Noted at once, so a new class shared by forty rows is inserted a single time.
            known.insert(value);
            Db::exec(db, insert, {NewId(), value});
        }
    }

    QHash<QString, QString> statements; // by the columns a row sets
    const int total = int(rows.size());
    for (int i = 0; i < total; ++i) {
        if (progress && i % 200 == 0 && !progress(i, total))
            return false;
        const Row& row = rows.at(i);
        QStringList columns = row.values.keys();
        // The hash yields its keys in no fixed order. Sorting gives equal column sets the same
        // key, and the values below follow the same list, so each meets its own placeholder.
        columns.sort();
        const QString key = columns.join(QLatin1Char(','));
        auto it = statements.find(key);
        // For id and name the text is: insert into student (id,name, picturename) values (?, ?,
        // ?). The repeated part covers the row's columns and the last mark belongs to picturename.
        if (it == statements.end())
            it = statements.insert(key, QStringLiteral("insert into student (") + key +
                                            QStringLiteral(", picturename) values (") +
                                            QStringLiteral("?, ").repeated(columns.size()) +
                                            QStringLiteral("?)"));
        QVariantList values;
        for (const QString& column : columns) {
            const QVariant v = row.values.value(column);
            // Dates are bound as text in the schema's format; other values, nulls included, pass
            // unchanged.
            values << (v.typeId() == QMetaType::QDateTime
                           ? QVariant(v.toDateTime().toString(Schema::dateTimeFormat()))
                           : v);
        }
        // Fills the last placeholder, picturename, as the import brings no photo.
        values << QString();
        try {
            Db::exec(db, it.value(), values);
        } catch (DbError& error) {
            // A student stored by another computer since the check: the
            // message names the number that clashed.
            error.setRecord(QStringLiteral("学号 ") +
                            row.values.value(QStringLiteral("id")).toString());
            // Rethrown so that the loop ends before the commit and the caller receives the error
            // with the number added.
            throw;
        }
    }
    // Unlike the last call in the export, this one can still cancel, because nothing has been
    // committed yet.
    if (progress && !progress(total, total))
        return false;
    transaction.commit();
    return true;
}

} // namespace StudentImport
