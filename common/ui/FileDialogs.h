#pragma once

#include <QString>

class QPrinter;
class QWidget;

// File-open and printer dialogs. Windows call these instead of QFileDialog
// and QPrintDialog so that tests choose the answer in advance.
namespace FileDialogs {

// The chosen file, or an empty text when the user cancels.
QString getOpenFileName(QWidget* parent, const QString& caption, const QString& filter = QString(),
                        const QString& folder = QString());
QString getSaveFileName(QWidget* parent, const QString& caption, const QString& filter = QString(),
                        const QString& folder = QString());

// The chosen folder, or an empty text when the user cancels.
QString getExistingDirectory(QWidget* parent, const QString& caption,
                             const QString& folder = QString());

// True when the user confirms the printer set-up.
bool choosePrinter(QWidget* parent, QPrinter& printer);

// Test hooks: the next file or folder dialog returns this path (empty: cancel) or this
// answer without appearing.
void setNextFileName(const QString& path);
void setNextPrinterAnswer(bool accept);

} // namespace FileDialogs
