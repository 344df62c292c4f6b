/*
 * Shows a report on screen and sends it to a printer or a PDF file, all from one copy of the
 * report engine. The preview widget asks for its pages through paintRequested, which is answered
 * by the same render() that print() uses. Toolbar commands and their keys act on that widget, and
 * previewChanged keeps the page label in step. One printer object serves both preview and
 * printing: the caller's, or one that the dialog owns.
 */
#include "common/ui/ReportPreview.h"

#include "common/ui/FileDialogs.h"
#include "common/ui/WindowsFitScreen.h"
#include "common/util/Messages.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

// m_ownPrinter is declared before m_printer in the class and so is initialised first; m_printer
// can then point at it. A printer passed in is not owned and has to outlive the preview. The
// report is held by value, so the caller's engine may go away while the window is open.
ReportPreview::ReportPreview(const ReportEngine& report, QWidget* parent, QPrinter* printer)
    : QDialog(parent), m_report(report),
      m_ownPrinter(printer ? nullptr : std::make_unique<QPrinter>(QPrinter::HighResolution)),
      m_printer(printer ? printer : m_ownPrinter.get())
{
    setObjectName(QStringLiteral("reportPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // The report's page layout goes onto the printer before the preview widget is built on it, so
    // the pages are laid out on the paper that the report expects.
    m_printer->setPageLayout(m_report.pageLayout());

    m_view = new QPrintPreviewWidget(m_printer, this);
    m_view->setObjectName(QStringLiteral("previewWidget"));
    connect(m_view, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* target) { m_report.render(target); });
    // updatePageText() writes to m_pageText, which has no value until the label is created further
    // down. Calls that may change the preview, such as fitToWidth(), therefore belong after that
    // point.
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updatePageText);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("previewToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Every command has its key, shown in its caption: the preview works
    // from the keyboard alone.
    auto addAction = [&](const char* name, const QString& text, const QKeySequence& key,
                         auto slot) {
        const QString keyText = key.toString(QKeySequence::NativeText);
        QString caption = text;
        if (!keyText.isEmpty()) {
            // The key goes before the trailing dots: "打印..." with Ctrl+P becomes "打印(Ctrl+P)...",
            // while "首页", which has no dots, just gets its key appended.
            const bool dots = caption.endsWith(QLatin1String("..."));
            if (dots)
                caption.chop(3);
            caption += QStringLiteral("(") + keyText + QStringLiteral(")");
            if (dots)
                caption += QStringLiteral("...");
        }
        QAction* action = bar->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        // The key works wherever the focus is in this window, be it on the toolbar or on the
        // pages.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    addAction("printAction", QStringLiteral("打印..."), QKeySequence(Qt::CTRL | Qt::Key_P),
              [this] { print(); });
    addAction("exportPdfAction", QStringLiteral("导出PDF..."), QKeySequence(Qt::CTRL | Qt::Key_E),
              [this] { exportPdf(); });
    bar->addSeparator();
    addAction("firstPageAction", QStringLiteral("首页"), QKeySequence(Qt::Key_Home),
              [this] { goToPage(1); });
    // No check is needed at the first or last page, since goToPage() brings the number back into
    // range.
    addAction("previousPageAction", QStringLiteral("上一页"), QKeySequence(Qt::Key_PageUp),
              [this] { goToPage(m_view->currentPage() - 1); });
    m_pageText = new QLabel(this);
    m_pageText->setObjectName(QStringLiteral("pageText"));
    m_pageText->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageText);
    addAction("nextPageAction", QStringLiteral("下一页"), QKeySequence(Qt::Key_PageDown),
              [this] { goToPage(m_view->currentPage() + 1); });
    addAction("lastPageAction", QStringLiteral("末页"), QKeySequence(Qt::Key_End),
              [this] { goToPage(m_view->pageCount()); });
    bar->addSeparator();
    addAction("zoomInAction", QStringLiteral("放大"), QKeySequence(Qt::Key_Plus),
              [this] { m_view->zoomIn(); });
    addAction("zoomOutAction", QStringLiteral("缩小"), QKeySequence(Qt::Key_Minus),
              [this] { m_view->zoomOut(); });
    addAction("fitWidthAction", QStringLiteral("适合宽度"), QKeySequence(Qt::Key_W),
              [this] { m_view->fitToWidth(); });
    addAction("fitPageAction", QStringLiteral("整页"), QKeySequence(Qt::Key_F),
              [this] { m_view->fitInView(); });
    bar->addSeparator();
    addAction("closeAction", QStringLiteral("关闭"), QKeySequence(Qt::Key_Escape),
              [this] { close(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);

    // The screen's whole height, the page fitted to the width.
    const QSize room = WindowsFitScreen::roomOn(parent ? parent->screen() : nullptr);
    // The width is at most 900: a room 1280 wide gives 900, one 800 wide gives 800.
    resize(qMin(900, room.width()), room.height());
    m_view->fitToWidth();
}

// Defined here, where QPrinter is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
ReportPreview::~ReportPreview() = default;

// The returned pointer is good only until the window closes, because the dialog then deletes
// itself. A caller that keeps it needs a QPointer or the destroyed() signal.
ReportPreview* ReportPreview::open(const ReportEngine& report, QWidget* parent, QPrinter* printer)
{
    auto* preview = new ReportPreview(report, parent, printer);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    return preview;
}

int ReportPreview::pageCount() const
{
    return m_view->pageCount();
}

int ReportPreview::currentPage() const
{
    return m_view->currentPage();
}

void ReportPreview::goToPage(int page)
{
    // With 5 pages, page 0 becomes 1 and page 6 becomes 5. The inner qMax keeps the upper bound at
    // 1 when there are no pages yet, as qBound needs a maximum not below its minimum.
    m_view->setCurrentPage(qBound(1, page, qMax(1, m_view->pageCount())));
    updatePageText();
}

void ReportPreview::updatePageText()
{
    m_pageText->setText(
        QStringLiteral("%1 / %2").arg(m_view->currentPage()).arg(m_view->pageCount()));
}

void ReportPreview::print()
{
    // A refused choice ends the command without a message; only a failed render() is reported.
    if (!FileDialogs::choosePrinter(this, *m_printer))
        return;
    if (!m_report.render(m_printer))
        Messages::show(QStringLiteral("无法打印：打印机不能使用。"), QString(),
                       Messages::Icon::Warning);
}

void ReportPreview::exportPdf()
{
    QString path = FileDialogs::getSaveFileName(this, QStringLiteral("导出PDF"),
                                                QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    // Only a name without a suffix gets one: "report" becomes "report.pdf", while "report.PDF"
    // stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    if (!m_report.exportPdf(path))
        Messages::show(QStringLiteral("无法写入文件：") + path, QString(), Messages::Icon::Warning);
}
