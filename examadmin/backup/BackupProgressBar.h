#pragma once

#include "examadmin/backup/BackupCheck.h"

class QProgressBar;

// Shows a backup's or a restore's progress on a bar and keeps the window
// painted meanwhile (input waits: the buttons are not pressed twice). Work
// of unknown length (pg_dump) makes the bar run without an end.
BackupProgress progressOn(QProgressBar* bar);
