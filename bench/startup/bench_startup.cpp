// Start-up time of the two programs as a user meets it: from starting the
// process to its first window on screen after the splash (examadmin's login
// "登录", examdesk's sign-in "开始考试"). The real programs run on a private
// Xvfb display; the time ends when the X server maps that window.
//
// Each program runs once in a new folder (it creates its database there) and
// then ten times on that database.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWarmRounds = 10;
constexpr int kWindowTimeoutMs = 30000;

struct Display
{
    QProcess server;
    QString name;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t netWmName = 0;
    xcb_atom_t utf8 = 0;

    ~Display()
    {
        if (connection)
            xcb_disconnect(connection);
        // A polite end lets the server remove its lock file.
        server.terminate();
        if (!server.waitForFinished(3000))
            server.kill();
        server.waitForFinished(1000);
    }
};

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : 0;
    free(reply);
    return a;
}

// A private X server on a display number it chooses itself (it writes the
// number to its standard output), watched for windows being mapped.
std::unique_ptr<Display> startDisplay(const QString& xvfb)
{
    auto display = std::make_unique<Display>();
    display->server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                 QStringLiteral("-screen"), QStringLiteral("0"),
                                 QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                 QStringLiteral("tcp")});
    if (!display->server.waitForStarted(5000))
        return nullptr;
    QByteArray number;
    QElapsedTimer waited;
    waited.start();
    while (!number.contains('\n') && waited.elapsed() < 10000 &&
           display->server.state() == QProcess::Running) {
        display->server.waitForReadyRead(100);
        number += display->server.readAllStandardOutput();
    }
    if (!number.contains('\n'))
        return nullptr;
    display->name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    int screenNumber = 0;
    display->connection = xcb_connect(display->name.toLatin1().constData(), &screenNumber);
    if (xcb_connection_has_error(display->connection))
        return nullptr;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(display->connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    display->root = it.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(display->connection, display->root, XCB_CW_EVENT_MASK, &mask);
    display->netWmName = atom(display->connection, "_NET_WM_NAME");
    display->utf8 = atom(display->connection, "UTF8_STRING");
    xcb_flush(display->connection);
    return display;
}

QString windowName(Display& d, xcb_window_t window)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        d.connection, xcb_get_property(d.connection, 0, window, d.netWmName, d.utf8, 0, 1024),
        nullptr);
    QString name;
    if (reply && xcb_get_property_value_length(reply) > 0)
        name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                 xcb_get_property_value_length(reply));
    free(reply);
    return name;
}

// Milliseconds from the start of the program to the mapping of the window
// titled `title`; -1 when it does not appear.
double timeToWindow(Display& d, const QString& program, const QString& folder, const QString& title)
{
    // Drop events left from an earlier round.
    while (xcb_generic_event_t* e = xcb_poll_for_event(d.connection))
        free(e);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), d.name);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TMPDIR"), folder); // the single-copy lock lives here
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    double found = -1;
    pollfd fd{xcb_get_file_descriptor(d.connection), POLLIN, 0};
    while (found < 0 && timer.elapsed() < kWindowTimeoutMs) {
        poll(&fd, 1, 50);
        while (xcb_generic_event_t* e = xcb_poll_for_event(d.connection)) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && found < 0) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                if (windowName(d, map->window) == title)
                    found = double(timer.nsecsElapsed()) / 1e6;
            }
            free(e);
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    process.kill();
    process.waitForFinished(5000);
    return found;
}

void measure(Display& d, const QString& binary, const QString& title)
{
    const QString name = QFileInfo(binary).fileName();
    QTemporaryDir folder;
    const QString program = folder.filePath(name);
    if (!QFile::copy(binary, program)) {
        std::printf("  %s: cannot copy the program\n", qPrintable(name));
        return;
    }
    QFile::setPermissions(program, QFile::permissions(binary));

    const double first = timeToWindow(d, program, folder.path(), title);
    std::vector<double> later;
    for (int i = 0; i < kWarmRounds; ++i) {
        const double t = timeToWindow(d, program, folder.path(), title);
        if (t >= 0)
            later.push_back(t);
    }
    if (first < 0 || later.empty()) {
        std::printf("  %-10s window \"%s\" did not appear\n", qPrintable(name), qPrintable(title));
        return;
    }
    std::sort(later.begin(), later.end());
    std::printf("  %-10s first start (creates exam.mdb) %7.1f ms; later starts median %7.1f ms "
                "(min %.1f, max %.1f, %zu runs)\n",
                qPrintable(name), first, later[later.size() / 2], later.front(), later.back(),
                later.size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("start-up: process start to the first window after the splash\n");
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        std::printf("  skipped: Xvfb is not installed\n");
        return 0;
    }
    const std::unique_ptr<Display> display = startDisplay(xvfb);
    if (!display) {
        std::printf("  skipped: no private X display could be started\n");
        return 0;
    }
    const QString bin = QCoreApplication::applicationDirPath();
    measure(*display, bin + QStringLiteral("/examadmin"), QStringLiteral("登录"));
    measure(*display, bin + QStringLiteral("/examdesk"), QStringLiteral("开始考试"));
    return 0;
}
