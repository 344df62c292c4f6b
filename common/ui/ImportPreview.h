#pragma once

#include <QString>

class QLabel;
class QLayout;
class QTableWidget;
class QWidget;

// What the import windows share: a file is chosen, the rows it brings are
// shown in two read-only tables (those that will be added, those refused
// with their reason), and a row of commands acts on them.
namespace ImportPreview {

// A read-only table that selects whole rows, its last column stretched.
QTableWidget* table(const char* name, QWidget* parent);

// Lays the window out from top to bottom: what comes first (may be
// nullptr), the file button beside the file label, the accepted rows
// framed with their caption (3 parts of the height), the refused rows
// framed (2 parts), then the commands.
void layOut(QWidget* window, QWidget* first, QWidget* fileButton, QLabel* fileLabel,
            QTableWidget* accepted, const QString& acceptedCaption, QTableWidget* refused,
            const QString& refusedCaption, QLayout* commands);

} // namespace ImportPreview
