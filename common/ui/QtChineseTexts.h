#pragma once

class QCoreApplication;

// Qt's own texts in Chinese: the standard buttons of message boxes
// ("是(Y)"/"否(N)", "确定"), the file and printer dialogs, the print
// preview and the editing context menus. The translations are Qt's own, as
// the system installs them.
namespace QtChineseTexts {

// Loads them into the application; false (and a warning in the log) when
// they are not installed, and the texts stay English.
bool install(QCoreApplication* app);

} // namespace QtChineseTexts
