/*
 * Shows the standard dialogs unless an answer was set beforehand, in which case that answer is
 * returned and used up. Paths for files and folders share one slot, so whichever of those dialogs
 * is asked for first takes it; the printer answer has its own.
 */
#include "common/ui/FileDialogs.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <optional>

namespace FileDialogs {
namespace {

// Optional, because an empty path is itself an answer, meaning cancel, and differs from no answer
// set.
std::optional<QString>& nextFileName()
{
    static std::optional<QString> name;
    return name;
}

std::optional<bool>& nextPrinterAnswer()
{
    static std::optional<bool> answer;
    return answer;
}

std::optional<QString> takeNextFileName()
{
    std::optional<QString> name = nextFileName();
    // Reset at once, so the dialog after this one appears again.
    nextFileName().reset();
    return name;
}

} // namespace

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& filter,
                        const QString& folder)
{
    if (const auto name = takeNextFileName())
        return *name;
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                        const QString& folder)
{
    if (const auto name = takeNextFileName())
        return *name;
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& folder)
{
    if (const auto name = takeNextFileName())
        return *name;
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

bool choosePrinter(QWidget* parent, QPrinter& printer)
{
    // A copy, so it outlives the reset of the stored answer. The printer is left as it was.
    if (const auto answer = nextPrinterAnswer()) {
        nextPrinterAnswer().reset();
        return *answer;
    }
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void setNextFileName(const QString& path)
{
    nextFileName() = path;
}

void setNextPrinterAnswer(bool accept)
{
    nextPrinterAnswer() = accept;
}

} // namespace FileDialogs
