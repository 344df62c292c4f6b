#include "common/app/ExamApplication.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/util/Messages.h"
#include "common/util/ScratchDir.h"

#include <cstdio>
#include <cstdlib>

ExamApplication::ExamApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ExamApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& error) {
        if (m_databaseErrorsEnd)
            endOnDatabaseError(error);
        reportDatabaseError(error);
        return false;
    } catch (const ScratchDir::Unavailable& error) {
        // The temporary folder went away under the running program.
        Messages::show(error.message(), QString(), Messages::Icon::Critical);
        if (m_databaseErrorsEnd) {
            std::fflush(nullptr);
            std::_Exit(EXIT_FAILURE);
        }
        return false;
    }
}

void ExamApplication::reportDatabaseError(const DbError& error)
{
    // The message puts the technical text into the log.
    Messages::show(error.message(QStringLiteral("这一步没有完成，窗口中已输入的内容仍然保留")),
                   QString(), Messages::Icon::Warning);
}

void ExamApplication::endOnDatabaseError(const DbError& error)
{
    Messages::show(error.message(), QString(), Messages::Icon::Critical);
    // Whatever a transaction left unfinished is rolled back by the database;
    // the scratch folder goes with the process.
    ScratchDir::removeNow();
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}
