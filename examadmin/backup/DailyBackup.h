#pragma once

class QWidget;

// The automatic backup at the first start of examadmin each day, with the
// busy notice over `window`; a failure is said once and the program goes
// on (the next start tries again).
namespace DailyBackup {

void runAtStart(QWidget* window);

} // namespace DailyBackup
