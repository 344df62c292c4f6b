#include "common/app/Startup.h"

#include "common/app/DataLocation.h"
#include "common/app/ExamApplication.h"
#include "common/app/ProcessValues.h"
#include "common/app/SingleCopyLock.h"
#include "common/app/frmSplash.h"
#include "common/db/ConnectionSettings.h"
#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/Dialect.h"
#include "common/ui/EnterPressesButton.h"
#include "common/ui/MessageBoxes.h"
#include "common/ui/QtChineseTexts.h"
#include "common/ui/WindowsFitScreen.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "common/util/ScratchDir.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

// On a screen that shows one program alone, the compositor fills the screen
// with every window that belongs to no other; a dialog shown behind the
// splash window (the sign-in, a refusal) is made the splash's own, so that
// it sits over the splash instead of covering the screen with itself.
class DialogsOverSplash : public QObject
{
public:
    explicit DialogsOverSplash(QWidget* splash) : QObject(splash), m_splash(splash) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched != m_splash) {
            auto* widget = qobject_cast<QWidget*>(watched);
            QWindow* window = widget && widget->isWindow() ? widget->windowHandle() : nullptr;
            // A dialog of the first window, which shows only after the
            // sign-in, has a parent that is not on the screen yet.
            if (window && (!window->transientParent() || !window->transientParent()->isVisible()) &&
                m_splash->windowHandle())
                window->setTransientParent(m_splash->windowHandle());
        }
        return false;
    }

private:
    QWidget* m_splash;
};

DataLocation::Place placeOf(const StartupConfig& config)
{
    return config.databaseFolder.isEmpty() ? DataLocation::locate(DataLocation::ofThisProgram())
                                           : DataLocation::beside(config.databaseFolder);
}

// Opens SharedConnection as the settings file says and sets the mode, the
// connection text and the clock; an empty text on success, else the message
// to show.
QString openDatabase(const DataLocation::Place& place)
{
    const ConnectionSettings::Choice& choice = place.settings;
    if (!choice.error.isEmpty())
        return choice.error;
    if (choice.mode == QLatin1String("wl")) {
        ProcessValues::DatabaseMode = QStringLiteral("wl");
        ProcessValues::ConnectionString = choice.server.describe();
        const QString reason = Db::openSharedServer(choice.server);
        if (!reason.isEmpty())
            return reason;
        // Every machine of the room counts the server's minutes.
        if (!Clock::followServer([] { return Dialect::serverTimeMs(Db::SharedConnection()); }))
            return QStringLiteral("无法读取数据库服务器的时间（") +
                   ProcessValues::ConnectionString + QStringLiteral("）");
        return {};
    }
    ProcessValues::DatabaseMode = QStringLiteral("dj");
    const QString path = place.databaseFile();
    // An installed copy's data folder is made at its first start.
    if (!QDir().mkpath(place.databaseFolder))
        return QStringLiteral("无法建立数据文件夹：") + place.databaseFolder;
    ProcessValues::ConnectionString = QStringLiteral("Driver=QSQLITE;Data Source=") + path;
    const QString reason = Db::openShared(path);
    if (!reason.isEmpty())
        return QStringLiteral("无法打开数据库文件：") + path + QStringLiteral("\n原因：") + reason;
    return {};
}

} // namespace

QString databaseFilePath(const StartupConfig& config)
{
    return placeOf(config).databaseFile();
}

QString networkFileSystemNotice()
{
    return QStringLiteral("数据库文件 exam.mdb 位于网络文件系统上。这种情况下本程序不使用 WAL "
                          "方式，但多台机器同时使用网络上的同一个数据库文件仍然不安全：多台机器"
                          "同时考试时，请改用网络版（数据库服务器）。");
}

int runProgram(QApplication& app, const StartupConfig& config)
{
    Messages::setProgramTitle(config.programTitle);
    if (!Messages::hasBackend())
        MessageBoxes::install();
    EnterPressesButton::install(&app);
    WindowsFitScreen::install(&app);
    QtChineseTexts::install(&app);
    // The desktop finds the program's menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(config.programName);

    // 1. One copy of each program per machine.
    SingleCopyLock lock(config.programName);
    if (!lock.acquire()) {
        Messages::show(QStringLiteral("程序已经运行!"));
        return 0;
    }

    // Question texts, pictures and sounds pass through a private folder; a
    // program that cannot make it cannot show them.
    const QString scratch = ScratchDir::check();
    if (!scratch.isEmpty()) {
        Messages::show(scratch, QString(), Messages::Icon::Critical);
        return 1;
    }

    // 2.
    if (config.managementProgram)
        ProcessValues::CurrentUserName = QString();
    ProcessValues::SignInConfirmed = false;

    // 3. The splash window, painted before the database work starts.
    QPointer<frmSplash> splash = new frmSplash(config.versionText);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    if (config.fillScreen) {
        splash->showFullScreen();
        QApplication::instance()->installEventFilter(new DialogsOverSplash(splash));
    } else
        splash->show();
    splash->repaint();
    QApplication::processEvents();

    // 4.-6. The shared connection: the file exam.mdb, or the server that
    // the settings file names.
    const DataLocation::Place place = placeOf(config);
    QString reason;
    if (config.prepareDatabase)
        reason = config.prepareDatabase(place.databaseFolder);
    if (reason.isEmpty())
        reason = openDatabase(place);
    if (!reason.isEmpty()) {
        if (splash)
            splash->close();
        Messages::show(reason, QString(), Messages::Icon::Critical);
        return 1;
    }
    // A file shared over the network is no place for many machines.
    if (config.managementProgram && Db::sharedFileOnNetwork())
        Messages::show(networkFileSystemNotice(), QString(), Messages::Icon::Warning);

    // 7.-8. The first window loads, running its sign-in.
    std::unique_ptr<QWidget> window;
    try {
        window.reset(config.createFirstWindow());
    } catch (const DbError& error) {
        ExamApplication::endOnDatabaseError(error);
    }

    // 9.
    if (splash)
        splash->close();
    if (!window)
        return 0;

    // From here on a database error in a window of the management program
    // is reported and the window stays open; the exam client ends.
    if (auto* examApp = qobject_cast<ExamApplication*>(&app))
        examApp->setDatabaseErrorsEndProgram(!config.managementProgram);

    // 10.
    bool fullScreen = config.fillScreen;
    try {
        fullScreen = fullScreen || (config.showFullScreen && config.showFullScreen());
    } catch (const DbError&) {
        // The setting unreadable: the window opens as it would without it.
    }
    if (fullScreen)
        window->showFullScreen();
    else if (config.showMaximized)
        window->showMaximized();
    else
        window->show();
    return app.exec();
}
