#pragma once

#include <QString>

#include <functional>

class QApplication;
class QWidget;

// What differs between the two programs' start.
struct StartupConfig
{
    QString programName;            // "examadmin" or "examdesk": names the single-copy lock
    QString programTitle;           // the title of message boxes without their own
    QString versionText;            // "版本3.5" or "版本3.0"
    bool managementProgram = false; // examadmin: CurrentUserName starts as ""
    // The folder that holds exam.mdb and the settings file; when empty,
    // DataLocation chooses (beside the program, or for an installed copy
    // the folder its settings name or the user's data folder).
    QString databaseFolder;
    // Runs before the database opens, given the folder of exam.mdb (the demo
    // school makes its database there); the message to show when it failed,
    // else empty.
    std::function<QString(const QString& folder)> prepareDatabase;
    // Creates and loads the first window; its loading runs the sign-in. A
    // null window means the program ends here (sign-in failed or abandoned).
    std::function<QWidget*()> createFirstWindow;
    bool showMaximized = false;
    // The machine shows this program alone (the exam room's kiosk session):
    // the splash window, behind the sign-in, and the first window fill the
    // screen, so that nothing but the program ever shows.
    bool fillScreen = false;
    // Asked once the first window is made: true shows it full screen.
    std::function<bool()> showFullScreen;
};

// The start of both programs: refuse a second copy, show the splash window,
// open the database (creating it when missing), create and load the first
// window, close the splash window, show the first window and run until the
// program ends. Returns the process's exit code.
int runProgram(QApplication& app, const StartupConfig& config);

// The file the program's database lives in, in mode "dj".
QString databaseFilePath(const StartupConfig& config);

// What examadmin says once at start when its database file lies on a
// network file system.
QString networkFileSystemNotice();
