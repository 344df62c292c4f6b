/*
 * Runs the day's automatic backup if one is due and speaks up only when it fails.
 */
#include "examadmin/backup/DailyBackup.h"

#include "common/app/MsgForm.h"
#include "common/db/DbError.h"
#include "common/util/Messages.h"
#include "examadmin/backup/DatabaseBackup.h"

#include <QDate>

namespace DailyBackup {

void runAtStart(QWidget* window)
{
    const DatabaseBackup::Place place = DatabaseBackup::current();
    int keep = 0;
    try {
        keep = DatabaseBackup::keptSetting();
    } catch (const DbError&) {
        return; // the settings cannot be read now; the next start tries again
    }
    // runIfDue tests the same again; asking first spares the user a busy notice when nothing is
    // due.
    if (keep <= 0 ||
        BackupFolder::automaticMadeOn(place.backupFolder, QDate::currentDate(), place.onServer()))
        return;
    DatabaseBackup::Outcome outcome;
    {
        // The block ends the notice's life before the message box below can open.
        BusyNotice busy(window);
        outcome = DatabaseBackup::runIfDue(place, QDate::currentDate(), keep);
    }
    if (!outcome.check.ok())
        Messages::show(QStringLiteral("今天的自动备份没有完成：") + outcome.check.error +
                           QStringLiteral("\n下次启动时会再试一次。"),
                       QString(), Messages::Icon::Warning);
}

} // namespace DailyBackup
