/*
 * Builds the layouts of four reports as plain data; nothing is read or painted here. Positions are
 * worked out by hand in millimetres for A4 with 15 mm margins, and band heights are set apart from
 * the items, so both must be changed together. The names given to labels, pictures and fields are
 * the keys under which the report's opener must supply the contents. The two student reports share
 * one builder and differ in title, picture and header height.
 */
#include "common/ui/ReportLayouts.h"

namespace ReportLayouts {

namespace {
// The measures of the report texts, in points.
constexpr double kSchoolSize = 16;
constexpr double kTitleSize = 14;
// Text sizes are in points but boxes in millimetres: 10.5 points is about 3.7 mm, which leaves
// room in rows of 6.5 to 8 mm.
constexpr double kBodySize = 10.5;
constexpr double kFooterSize = 9;
} // namespace

// The opener sets the labels "title" and "date"; the rows need the fields "name", "studentid" and
// "kaoshichengji".
ReportLayout chengjiReport(const QString& schoolName)
{
    using Item = ReportItem;
    ReportLayout r;
    r.name = QStringLiteral("chengjiReport");
    // A4 upright, 15 mm margins: 180 mm of width to print on.
    const double width = 180;
    // align replaces all flags of an item, so the vertical centring has to be given again with the
    // horizontal one.
    const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    // Columns: name, student number, score.
    const double nameX = 2, nameW = 56;
    // Headings and detail fields use the same measures and so stay in line. The boxes span 2 to
    // 58, 62 to 138 and 140 to 178 mm, leaving gaps between neighbours.
    const double idX = 62, idW = 76;
    const double scoreX = 140, scoreW = 38;

    // The headings end at 39 mm. Painting does not clip items to their band, so one reaching past
    // the height would run into the first row.
    r.pageHeader.height = 40;
    r.pageHeader.items = {
        Item::makeText({0, 0, width, 9}, schoolName).font(kSchoolSize, true).align(centre),
        Item::makeLabel({0, 10, width, 9}, QStringLiteral("title"))
            .font(kTitleSize, true)
            .align(centre),
        Item::makeLabel({100, 21, width - 100, 7}, QStringLiteral("date"),
                        QStringLiteral("考试时间："))
            .font(kBodySize)
            .align(right),
        Item::makeText({nameX, 31, nameW, 8}, QStringLiteral("姓名")).font(kBodySize, true),
        Item::makeText({idX, 31, idW, 8}, QStringLiteral("学号")).font(kBodySize, true),
        Item::makeText({scoreX, 31, scoreW, 8}, QStringLiteral("考试成绩"))
            .font(kBodySize, true)
            .align(right),
    };

    // The rule at 8 falls on the next row's rule at 0, so inner rows share one line and the first
    // row of a page still has a line above it.
    r.detail.height = 8;
    r.detail.items = {
        Item::makeLine(0, 0, width, 0),
        Item::makeField({nameX, 0, nameW, 8}, QStringLiteral("name")).font(kBodySize),
        Item::makeField({idX, 0, idW, 8}, QStringLiteral("studentid")).font(kBodySize),
        Item::makeField({scoreX, 0, scoreW, 8}, QStringLiteral("kaoshichengji"))
            .font(kBodySize)
            .align(right),
        Item::makeLine(0, 8, width, 8),
    };

    r.pageFooter.height = 10;
    r.pageFooter.items = {
        Item::makePageNumber({0, 2, width, 8}, QStringLiteral("第%1页共%2页"))
            .font(kFooterSize)
            .align(centre),
    };

    using F = ReportItem::Function;
    const QString score = QStringLiteral("kaoshichengji");
    const QString twoDecimals = QStringLiteral("0.00");
    // The count names no field and so counts rows, while the other three figures skip rows without
    // a score: with 30 rows, 2 of them null, it prints 30 but the average is over 28.
    r.reportFooter.height = 22;
    r.reportFooter.items = {
        Item::makeSummary({0, 4, width, 8}, F::Count, QString(), QStringLiteral("0"),
                          QStringLiteral("参加考试总人数："))
            .font(kBodySize, true),
        Item::makeSummary({0, 13, 60, 8}, F::Highest, score, twoDecimals,
                          QStringLiteral("最高分："))
            .font(kBodySize),
        Item::makeSummary({60, 13, 60, 8}, F::Lowest, score, twoDecimals,
                          QStringLiteral("最低分："))
            .font(kBodySize),
        Item::makeSummary({120, 13, 60, 8}, F::Average, score, twoDecimals,
                          QStringLiteral("平均分："))
            .font(kBodySize),
    };
    return r;
}

// Prints ten columns from fields "c0" to "c9". A shorter list of headings leaves the remaining
// headings blank but keeps their columns.
ReportLayout fenxiReport(const QString& schoolName, const QStringList& headings)
{
    using Item = ReportItem;
    ReportLayout r;
    r.name = QStringLiteral("fenxiReport");
    r.orientation = QPageLayout::Landscape;
    // A4 across, 15 mm margins: 267 mm of width, 180 mm of height.
    const double width = 267;
    const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignVCenter;
    // Eleven edges bound the ten columns: column c runs from entry c to entry c + 1, and the last
    // edge is the right margin.
    const double columnX[] = {0, 12, 30, 46, 64, 82, 100, 118, 148, 182, width};
    constexpr double kCellSize = 9;

    r.pageHeader.height = 31;
    r.pageHeader.items = {
        Item::makeText({0, 0, width, 9}, schoolName).font(kSchoolSize, true).align(centre),
        Item::makeLabel({0, 10, width, 9}, QStringLiteral("title"))
            .font(kTitleSize, true)
            .align(centre),
        Item::makeLine(0, 30, width, 30, 0.5),
    };
    r.detail.height = 7;
    for (int c = 0; c < 10; ++c) {
        // The text starts 1 mm inside its column: column 2, from 30 to 46, gets a box at 31 that
        // is 15 wide. The fields below reuse that width.
        const QRectF heading(columnX[c] + 1, 22, columnX[c + 1] - columnX[c] - 1, 8);
        r.pageHeader.items << Item::makeText(heading, headings.value(c)).font(kCellSize, true);
        r.detail.items << Item::makeField({columnX[c] + 1, 0, heading.width(), 7},
                                          QStringLiteral("c%1").arg(c))
                              .font(kCellSize);
    }
    // Added once after the loop, since one rule spans all columns.
    r.detail.items << Item::makeLine(0, 7, width, 7, 0.15);

    r.pageFooter.height = 10;
    r.pageFooter.items = {Item::makePageNumber({0, 2, width, 8}, QStringLiteral("第%1页共%2页"))
                              .font(kFooterSize)
                              .align(centre)};

    // Holds three lines of figures down to 27 mm and the pictures from 31 to 111. Header and page
    // footer leave 139 mm, so this band shares a page with at most three rows (21 + 112 = 133);
    // otherwise it takes a new page.
    r.reportFooter.height = 112;
    for (int line = 0; line < 3; ++line)
        r.reportFooter.items << Item::makeLabel({0, 4.0 + 8 * line, width, 7},
                                                QStringLiteral("figures%1").arg(line + 1))
                                    .font(kBodySize);
    // Two gaps of 4 mm are taken off first: each picture is about 86.3 mm wide, and the third ends
    // at the right margin.
    const double chartWidth = (width - 8) / 3;
    // A picture not set under its name leaves its place blank.
    const QStringList charts{QStringLiteral("histogram"), QStringLiteral("scatter"),
                             QStringLiteral("classes")};
    for (int c = 0; c < 3; ++c)
        r.reportFooter.items << Item::makePicture({c * (chartWidth + 4), 31, chartWidth, 80},
                                                  charts.at(c));
    return r;
}

namespace {

// The block of a student's items: two columns of label and value, the items
// running down the left column first, a rule below.
ReportBand studentBlock(const QList<StudentItem>& items)
{
    using Item = ReportItem;
    const double rowHeight = 6.5, labelW = 28, valueW = 60, columnW = 90;
    // Rounded up, so an odd item goes to the left column: 7 items give 4 and 3, and a height of 4
    // * 6.5 + 5 = 31. With no items this is 0, but the loop that divides by it does not run.
    const int perColumn = int((items.size() + 1) / 2);
    ReportBand band;
    band.height = perColumn * rowHeight + 5;
    for (int i = 0; i < items.size(); ++i) {
        // Of 7 items, the one at index 5 gets 5 / 4 = 1, the right column at 90, and 5 % 4 = 1,
        // its second row at 7.5.
        const double x = (i / perColumn) * columnW;
        const double y = 1 + (i % perColumn) * rowHeight;
        const QString& field = items.at(i).field;
        // These fields print as a date without a time; the rest keep their usual form.
        const bool date = field == QLatin1String("shengri") ||
                          field == QLatin1String("ruxueshijian") ||
                          field == QLatin1String("biyeshijian");
        band.items
            << Item::makeText({x, y, labelW, rowHeight}, items.at(i).label).font(kBodySize, true);
        // Label and value are separate items, so values line up 28 mm in, whatever the label's
        // length.
        band.items << Item::makeField({x + labelW, y, valueW, rowHeight}, field,
                                      date ? QStringLiteral("yyyy-MM-dd") : QString())
                          .font(kBodySize);
    }
    // For 7 items the last row ends at 27 and the rule lies at 29, leaving 2 mm before the next
    // student's block.
    band.items << Item::makeLine(0, band.height - 2, 180, band.height - 2);
    return band;
}

ReportBand pageNumbers()
{
    ReportBand band;
    band.height = 10;
    band.items = {ReportItem::makePageNumber({0, 2, 180, 8}, QStringLiteral("第%1页共%2页"))
                      .font(kFooterSize)
                      .align(Qt::AlignHCenter | Qt::AlignVCenter)};
    return band;
}

} // namespace

namespace {

// A student report: the school's name and a title above, the student's
// fields as the detail, page numbers below. `more` adds to the header, which
// ends with a rule at `ruleY`.
ReportLayout studentLayout(const QString& name, const QString& schoolName, ReportItem title,
                           QList<ReportItem> more, double ruleY, const QList<StudentItem>& items)
{
    const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignVCenter;
    ReportLayout r;
    r.name = name;
    // Everything in `more` must end above the rule, as the height follows from ruleY alone.
    r.pageHeader.height = ruleY + 2;
    r.pageHeader.items = {
        ReportItem::makeText({0, 0, 180, 9}, schoolName).font(kSchoolSize, true).align(centre),
        title.font(kTitleSize, true).align(centre)};
    r.pageHeader.items += more;
    r.pageHeader.items << ReportItem::makeLine(0, ruleY, 180, ruleY, 0.5);
    // A block is not split across pages, so it must fit between header and footer: with the rule
    // at 68 that leaves 187 mm, or 28 items per column.
    r.detail = studentBlock(items);
    r.pageFooter = pageNumbers();
    return r;
}

} // namespace

// The title is a label, so the opener words it; the rows may be many students, their blocks
// following one another down the page.
ReportLayout studentReport(const QString& schoolName, const QList<StudentItem>& items)
{
    return studentLayout(QStringLiteral("studentReport"), schoolName,
                         ReportItem::makeLabel({0, 10, 180, 9}, QStringLiteral("title")), {}, 22,
                         items);
}

// The title is fixed. The picture belongs to the page header and is set by name, not read from the
// row, so each page shows the same one; it ends at 67 mm, just above the rule.
ReportLayout onestudentReport(const QString& schoolName, const QList<StudentItem>& items)
{
    return studentLayout(QStringLiteral("onestudentReport"), schoolName,
                         ReportItem::makeText({0, 10, 180, 9}, QStringLiteral("学生情况明细表")),
                         {ReportItem::makePicture({135, 22, 36, 45}, QStringLiteral("photo"))}, 68,
                         items);
}

} // namespace ReportLayouts
