// One exam machine admitting a student: passes the admission checks, waits
// until the file named on the command line appears (so that several
// machines start at the same instant), then starts the attempt.
//   attempt_racer <database file | server settings folder> <student> <paper> <go-file>
// Prints "admitted" after the checks, then "started" or "refused".
#include "OpenTarget.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "examdesk/ExamAttempt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QString reason = openTarget(QString::fromLocal8Bit(argv[1]));
    if (!reason.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        return 3;
    }
    try {
        ExamAttempt attempt;
        if (attempt.admit(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) !=
            ExamAttempt::Admission::Admitted) {
            std::printf("refused before starting\n");
            return 0;
        }
        std::printf("admitted\n");
        std::fflush(stdout);
        const QString go = QString::fromLocal8Bit(argv[4]);
        while (!QFileInfo::exists(go))
            QThread::usleep(200);
        const ExamAttempt::Admission started = attempt.start(QDateTime::currentDateTime());
        std::printf(started == ExamAttempt::Admission::Admitted ? "started\n" : "refused\n");
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
    return 0;
}
