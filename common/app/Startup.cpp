#include "common/app/Startup.h"

#include "common/app/ExamApplication.h"
#include "common/app/ProcessValues.h"
#include "common/app/SingleCopyLock.h"
#include "common/app/frmSplash.h"
#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/ui/EnterPressesButton.h"
#include "common/ui/MessageBoxes.h"
#include "common/ui/QtChineseTexts.h"
#include "common/util/Messages.h"
#include "common/util/ScratchDir.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <memory>

QString databaseFilePath(const StartupConfig& config)
{
    const QString folder = config.databaseFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                           : config.databaseFolder;
    return folder + QStringLiteral("/exam.mdb");
}

int runProgram(QApplication& app, const StartupConfig& config)
{
    Messages::setProgramTitle(config.programTitle);
    if (!Messages::hasBackend())
        MessageBoxes::install();
    EnterPressesButton::install(&app);
    QtChineseTexts::install(&app);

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
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    // 4.-6. The shared connection.
    ProcessValues::DatabaseMode = QStringLiteral("dj");
    const QString path = databaseFilePath(config);
    ProcessValues::ConnectionString = QStringLiteral("Driver=QSQLITE;Data Source=") + path;
    const QString reason = Db::openShared(path);
    if (!reason.isEmpty()) {
        if (splash)
            splash->close();
        Messages::show(QStringLiteral("无法打开数据库文件：") + path + QStringLiteral("\n原因：") +
                           reason,
                       QString(), Messages::Icon::Critical);
        return 1;
    }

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
    if (config.showMaximized)
        window->showMaximized();
    else
        window->show();
    return app.exec();
}
