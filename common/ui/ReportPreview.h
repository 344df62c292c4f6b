#pragma once

#include "common/ui/ReportEngine.h"

#include <QDialog>

#include <memory>

class QAction;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;

// The preview of a report: its pages on screen, with moves between pages,
// zoom, printing and export as a PDF file. Printing asks for the printer and
// export for the file name through FileDialogs, so tests answer both.
class ReportPreview : public QDialog
{
    Q_OBJECT

public:
    // Prints on the given printer (its settings, such as those a window's
    // printer set-up chose), or on a printer of its own when none is given.
    explicit ReportPreview(const ReportEngine& report, QWidget* parent = nullptr,
                           QPrinter* printer = nullptr);
    ~ReportPreview() override;

    // Shows a preview that closes without blocking and deletes itself when
    // closed.
    static ReportPreview* open(const ReportEngine& report, QWidget* parent = nullptr,
                               QPrinter* printer = nullptr);

    int pageCount() const;
    int currentPage() const;
    QPrintPreviewWidget* previewWidget() const { return m_view; }

    // The toolbar's commands, as its buttons run them.
    void print();
    void exportPdf();
    void goToPage(int page);

private:
    void updatePageText();

    ReportEngine m_report;
    std::unique_ptr<QPrinter> m_ownPrinter;
    QPrinter* m_printer;
    QPrintPreviewWidget* m_view;
    QLabel* m_pageText;
};
