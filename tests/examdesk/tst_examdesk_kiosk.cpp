#include "DeskProgram.h"
#include "ExamFixture.h"

#include "common/db/Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

using namespace ExamFixture;

namespace {

// The ids of the processes whose command line names something in the folder.
QList<qint64> processesIn(const QString& folder)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == QCoreApplication::applicationPid())
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(folder.toUtf8()))
            found << pid;
    }
    return found;
}

// The running examdesk of the folder, 0 when none runs.
qint64 examdeskIn(const QString& folder)
{
    const QString program = folder + QStringLiteral("/examdesk");
    for (const qint64 pid : processesIn(folder))
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == program)
            return pid;
    return 0;
}

} // namespace

// The exam machine's kiosk session on the real program: cage, headless,
// runs examdesk alone and full screen through Wayland, and starts it again
// for the next student when it ends. (Debian's cage takes no keys from a
// program, so the sitting and the hand-in are driven in the other
// end-to-end tests; here examdesk is ended from outside, which for the
// session is the same as its end after a hand-in.)
class tst_examdesk_kiosk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void signInFillsTheScreenAndComesBack();

private:
    // Runs a program as the session's user: root hands the session to
    // "nobody", as cage refuses to run as root.
    QStringList asUser(const QStringList& command) const;
    QProcess* startSession();
    QString screenshot(const QString& name);
    void stopSession();

    QTemporaryDir m_folder{QStringLiteral("/tmp/zelbrin-kiosk-XXXXXX")};
    QString m_runtime;
    QProcess* m_session = nullptr;
};

void tst_examdesk_kiosk::initTestCase()
{
    for (const char* tool : {"cage", "grim", "Xwayland"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is needed and missing (scripts/install-deps "
                                            "installs it)")
                                 .arg(QString::fromLatin1(tool))));
    QVERIFY(m_folder.isValid());
    const QString folder = m_folder.path();
    QVERIFY(DeskProgram::install(folder));
    QVERIFY(QFile::copy(QStringLiteral(KIOSK_SCRIPT), folder + QStringLiteral("/examdesk-kiosk")));
    m_runtime = folder + QStringLiteral("/runtime");
    QVERIFY(QDir().mkpath(m_runtime));
    QVERIFY(QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner));
    QVERIFY(Db::openShared(folder + QStringLiteral("/exam.mdb")).isEmpty());
    addStudentAndChoiceEssayPaper();
    Db::closeShared();
    if (geteuid() == 0) {
        QCOMPARE(QProcess::execute(QStringLiteral("chown"),
                                   {QStringLiteral("-R"), QStringLiteral("nobody"), folder}),
                 0);
        QVERIFY(QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ExeOther |
                                                  QFileDevice::ReadOther));
    }
}

void tst_examdesk_kiosk::cleanup()
{
    stopSession();
}

QStringList tst_examdesk_kiosk::asUser(const QStringList& command) const
{
    if (geteuid() != 0)
        return command;
    const passwd* nobody = getpwnam("nobody");
    if (!nobody)
        return command;
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                       QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                       QStringLiteral("--clear-groups"), QStringLiteral("--")} +
           command;
}

QProcess* tst_examdesk_kiosk::startSession()
{
    const QString folder = m_folder.path();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    env.insert(QStringLiteral("HOME"), folder);
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    env.insert(QStringLiteral("TMPDIR"), folder);
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    env.insert(QStringLiteral("PULSE_SERVER"),
               QStringLiteral("unix:") + folder + QStringLiteral("/no-pulse"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("exam.messages.info=true"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    m_session = new QProcess;
    m_session->setProcessEnvironment(env);
    m_session->setProcessChannelMode(QProcess::MergedChannels);
    const QStringList command = asUser({folder + QStringLiteral("/examdesk-kiosk")});
    m_session->start(command.first(), command.mid(1));
    return m_session;
}

QString tst_examdesk_kiosk::screenshot(const QString& name)
{
    const QString file = m_folder.path() + QLatin1Char('/') + name;
    QProcess grim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    grim.setProcessEnvironment(env);
    const QStringList command = asUser({QStringLiteral("grim"), file});
    grim.start(command.first(), command.mid(1));
    grim.waitForFinished(20000);
    return grim.exitCode() == 0 ? file : QString();
}

void tst_examdesk_kiosk::stopSession()
{
    if (!m_session)
        return;
    m_session->terminate();
    m_session->waitForFinished(5000);
    // The room loop, examdesk and Xwayland go with it.
    for (const qint64 pid : processesIn(m_folder.path()))
        ::kill(pid_t(pid), SIGKILL);
    m_session->kill();
    m_session->waitForFinished(5000);
    delete m_session;
    m_session = nullptr;
    QFile::remove(m_runtime + QStringLiteral("/wayland-0"));
    QFile::remove(m_runtime + QStringLiteral("/wayland-0.lock"));
}

void tst_examdesk_kiosk::signInFillsTheScreenAndComesBack()
{
    QProcess* session = startSession();
    const QString folder = m_folder.path();
    QTRY_VERIFY2_WITH_TIMEOUT(examdeskIn(folder) != 0, session->readAll().constData(), 30000);
    const qint64 first = examdeskIn(folder);
    // The sign-in in the middle of the program's start screen, which fills
    // the output: no desktop shows anywhere, and the sign-in (light, over the
    // dark start screen) covers no corner.
    const auto signInOverStartScreen = [this] {
        const QImage image(screenshot(QStringLiteral("kiosk-signin.png")));
        if (image.isNull())
            return false;
        for (const QPoint& corner :
             {QPoint(2, 2), QPoint(image.width() - 3, 2), QPoint(2, image.height() - 3),
              QPoint(image.width() - 3, image.height() - 3)}) {
            const QColor color = image.pixelColor(corner);
            if (color == QColor(Qt::black) || color.lightness() > 160)
                return false;
        }
        return image.pixelColor(image.rect().center()).lightness() > 200;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(signInOverStartScreen(), session->readAll().constData(), 30000);
    // However examdesk ends, the session starts it again.
    ::kill(pid_t(first), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(examdeskIn(folder) != 0 && examdeskIn(folder) != first, 30000);
    QVERIFY(session->state() == QProcess::Running);
}

QTEST_GUILESS_MAIN(tst_examdesk_kiosk)
#include "tst_examdesk_kiosk.moc"
