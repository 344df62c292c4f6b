/*
 * Runs a pulseaudio daemon inside a temporary folder and steers this process's sound clients to it
 * through two environment variables. start() writes a client configuration, launches the daemon
 * with an adapted environment and polls its socket until a connection succeeds; the variables are
 * set after that. A failed step puts its cause in m_reason and returns false. stop() unsets the
 * variables before it ends the daemon, and the destructor calls it while the folder member still
 * exists.
 */
#include "PrivatePulseServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {

// start() fills these by position, 0 with the socket address and 1 with the path of client.conf,
// so their order matters.
const char* const clientVariables[] = {"PULSE_SERVER", "PULSE_CLIENTCONFIG"};

// A probe: the connection closes again when the local socket object goes out of scope.
bool answers(const QString& socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    return socket.waitForConnected(200);
}

} // namespace

PrivatePulseServer::PrivatePulseServer() = default;

PrivatePulseServer::~PrivatePulseServer()
{
    stop();
}

bool PrivatePulseServer::isRunning() const
{
    return m_daemon && m_daemon->state() == QProcess::Running;
}

bool PrivatePulseServer::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        m_reason = QStringLiteral("pulseaudio is not installed (scripts/install-deps installs it)");
        return false;
    }
    if (!m_dir.isValid()) {
        m_reason = QStringLiteral("no temporary folder for the sound server");
        return false;
    }
    const QDir dir(m_dir.path());
    const QString socketPath = dir.filePath(QStringLiteral("native"));
    const QString clientConfig = dir.filePath(QStringLiteral("client.conf"));
    QFile config(clientConfig);
    // With autospawn off, libpulse does not launch a daemon of its own when it cannot connect.
    if (!config.open(QIODevice::WriteOnly) || config.write("autospawn = no\n") < 0) {
        m_reason = QStringLiteral("cannot write %1").arg(clientConfig);
        return false;
    }
    config.close();

    // The daemon keeps its runtime, state and configuration in the folder
    // and never reaches for a desktop session's D-Bus or X11.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), dir.filePath(QStringLiteral("state")));

    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessEnvironment(env);
    m_daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon->setStandardOutputFile(QProcess::nullDevice());
    // A test that crashes takes its daemon with it.
    m_daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -n skips the default start script, so the modules come from the two -L options. An idle time
    // of -1 keeps the daemon up while no client is connected, and auth-anonymous=1 admits clients
    // without a cookie.
    m_daemon->start(
        program,
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
         QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
         QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=error"),
         QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=exam_null"),
         QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socketPath});
    if (!m_daemon->waitForStarted(5000)) {
        m_reason = QStringLiteral("pulseaudio did not start: ") + m_daemon->errorString();
        m_daemon.reset();
        return false;
    }

    // A started process need not have opened its socket yet, hence the polling.
    const QDeadlineTimer deadline(15000);
    while (!answers(socketPath)) {
        if (m_daemon->state() != QProcess::Running) {
            m_reason =
                QStringLiteral("pulseaudio ended at start with code %1").arg(m_daemon->exitCode());
            m_daemon.reset();
            return false;
        }
        if (deadline.hasExpired()) {
            m_reason = QStringLiteral("pulseaudio did not open its socket within 15 s");
            stop();
            return false;
        }
        QThread::msleep(50);
    }

    // Set after the socket has answered, so a client that reads them finds a listening server.
    qputenv(clientVariables[0], "unix:" + QFile::encodeName(socketPath));
    qputenv(clientVariables[1], QFile::encodeName(clientConfig));
    m_reason.clear();
    return true;
}

void PrivatePulseServer::stop()
{
    // Makes a second call harmless, such as the destructor's after an explicit stop().
    if (!m_daemon)
        return;
    for (const char* name : clientVariables)
        qunsetenv(name);
    m_daemon->terminate();
    // SIGTERM gets five seconds to work before SIGKILL follows.
    if (!m_daemon->waitForFinished(5000)) {
        m_daemon->kill();
        m_daemon->waitForFinished(2000);
    }
    m_daemon.reset();
}
