#pragma once

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>

// The description of a banded report: its page and the bands that the
// report engine prints, each a height and the items in it. All measures are
// in millimetres; an item's rectangle is placed from its band's top-left
// corner, which lies on the page's left margin.
struct ReportItem
{
    enum class Kind {
        Text,       // fixed text
        Label,      // text the report's opener sets by name (a title, a date)
        Field,      // a field of the row a detail band prints
        PageNumber, // text with %1 for the page number and %2 for the number of pages
        Summary,    // a figure over all rows of the report
        Line,       // a rule from the rectangle's top-left to its bottom-right corner
        Picture,    // a picture the opener sets by name, scaled into the rectangle
    };
    enum class Function { Count, Sum, Highest, Lowest, Average };

    Kind kind = Kind::Text;
    QRectF rect;
    // Text: the text. Label, Field, Summary: a caption printed before the
    // value ("最高分："). PageNumber: the pattern.
    QString text;
    QString name;                        // Label, Picture: the name the opener sets it by
    QString field;                       // Field, Summary: the field of the record set
    Function function = Function::Count; // Summary; Count with no field counts rows
    QString format;                      // the value's form, as DisplayFormat::text takes it
    double pointSize = 10.5;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    double lineWidth = 0.25; // Line, in millimetres

    static ReportItem makeText(const QRectF& rect, const QString& text);
    static ReportItem makeLabel(const QRectF& rect, const QString& name,
                                const QString& caption = QString());
    static ReportItem makeField(const QRectF& rect, const QString& field,
                                const QString& format = QString(),
                                const QString& caption = QString());
    static ReportItem makePageNumber(const QRectF& rect, const QString& pattern);
    static ReportItem makeSummary(const QRectF& rect, Function function, const QString& field,
                                  const QString& format, const QString& caption = QString());
    static ReportItem makeLine(double x1, double y1, double x2, double y2, double width = 0.25);
    static ReportItem makePicture(const QRectF& rect, const QString& name);

    ReportItem& font(double points, bool boldFont = false)
    {
        pointSize = points;
        bold = boldFont;
        return *this;
    }
    ReportItem& align(Qt::Alignment a)
    {
        alignment = a;
        return *this;
    }
};

struct ReportBand
{
    double height = 0; // 0: the band is not printed
    QList<ReportItem> items;
};

struct ReportLayout
{
    QString name;
    // The font of every text. WenQuanYi Micro Hei maps each character to its
    // own glyph; Noto Sans CJK shares glyphs between ideographs and the
    // Kangxi radicals (生 and ⽣), so a PDF written with it gives radicals back
    // when its text is copied or searched.
    QString fontFamily = QStringLiteral("WenQuanYi Micro Hei");
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{15, 15, 15, 15};

    ReportBand reportHeader; // once, on the first page below the page header
    ReportBand pageHeader;   // at the top of every page
    ReportBand detail;       // once for every row of the record set
    ReportBand pageFooter;   // at the bottom of every page
    ReportBand reportFooter; // once, after the last row
};
