#pragma once

#include "examadmin/backup/BackupCheck.h"

class QHBoxLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

// What the backup and the restore window share.
namespace BackupWindowParts {

// The row "caption [folder] [选择文件夹...]"; the field and the button are
// made with their object names beifenwenjianjia and Command3.
QHBoxLayout* folderRow(QWidget* window, const QString& caption, QLineEdit** field,
                       QPushButton** choose);

// Asks for a folder, starting at the field's; false when cancelled.
bool chooseFolder(QWidget* window, QLineEdit* field);

// The window's progress bar, ProgressBar1, empty.
QProgressBar* progressBar(QWidget* window);

// Shows a backup's or a restore's progress on the bar and keeps the window
// painted meanwhile (input waits: the buttons are not pressed twice). Work
// of unknown length (pg_dump, a check) makes the bar run without an end.
BackupProgress progressOn(QProgressBar* bar);

} // namespace BackupWindowParts
