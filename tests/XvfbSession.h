#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

// A private X display (Xvfb) and xdotool to drive real programs on it with
// real key events, for end-to-end tests.
class XvfbSession
{
public:
    static bool available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    }

    // `screen`: the screen's width x height x depth.
    bool start(const QString& screen = QStringLiteral("1280x1024x24"))
    {
        for (int n = 90 + int(QCoreApplication::applicationPid() % 60); n < 200; ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_display = QStringLiteral(":%1").arg(n);
            // -noreset: every xdotool call is a client of its own, and without
            // it the server resets each time the last client leaves; a program
            // connecting during such a reset can hang.
            m_server.start(QStringLiteral("Xvfb"),
                           {m_display, QStringLiteral("-screen"), QStringLiteral("0"), screen,
                            QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                            QStringLiteral("-noreset")});
            for (int i = 0; i < 100; ++i) {
                if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                    return true;
                if (m_server.state() == QProcess::NotRunning)
                    break;
                QThread::msleep(50);
            }
            m_server.kill();
            m_server.waitForFinished();
        }
        return false;
    }

    ~XvfbSession()
    {
        m_windowManager.terminate();
        m_windowManager.waitForFinished(5000);
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    // Starts openbox on the display, as the rooms' light desktops have a
    // window manager that frames each window with a title bar; what went
    // wrong, empty once it manages the display.
    QString startWindowManager()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            return QStringLiteral("openbox is missing: scripts/install-deps installs it");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        m_windowManager.setProcessEnvironment(env);
        m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
        m_windowManager.start(QStringLiteral("openbox"), {});
        // It manages the display once it names itself on the root window.
        for (int i = 0; i < 100; ++i) {
            if (m_windowManager.state() == QProcess::NotRunning)
                break;
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            p.waitForFinished(5000);
            if (p.readAllStandardOutput().contains("window id"))
                return {};
            QThread::msleep(100);
        }
        return QStringLiteral("openbox did not start: ") +
               QString::fromLocal8Bit(m_windowManager.readAll());
    }

    QString display() const { return m_display; }

    // The environment of a program started on the display: its temporary
    // files in `folder`, its message boxes logged, and no sound server, so
    // that it neither finds one left over from another test nor starts one.
    QProcessEnvironment programEnvironment(const QString& folder) const
    {
        return programEnvironment(m_display, folder);
    }
    static QProcessEnvironment programEnvironment(const QString& display, const QString& folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TMPDIR"), folder);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("exam.messages.info=true"));
        env.insert(QStringLiteral("PULSE_SERVER"),
                   QStringLiteral("unix:") + folder + QStringLiteral("/no-pulse"));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
        return env;
    }

    // Runs xdotool on the display; its standard output, trimmed.
    QString xdotool(const QStringList& args, int timeoutMs = 20000)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(timeoutMs);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // The states the window asked for (_NET_WM_STATE, read with xprop), or
    // why they could not be read.
    QString windowStates(const QString& window)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
        if (!p.waitForFinished(20000))
            return QStringLiteral("xprop did not run: ") + p.errorString();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    }

    // The first window whose name matches, waiting for it; empty on time-out.
    QString waitForWindow(const QString& name, int timeoutMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), name});
            if (!ids.isEmpty())
                return ids.split(QLatin1Char('\n')).last();
            QThread::msleep(200);
        }
        return {};
    }

    // The X server's state and what it printed, for failure messages.
    QString serverLog()
    {
        return (m_server.state() == QProcess::Running ? QStringLiteral("running: ")
                                                      : QStringLiteral("ended: ")) +
               QString::fromLocal8Bit(m_server.readAllStandardError());
    }

    // The names of the windows on the display, for failure messages.
    QString windowNames()
    {
        return xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("."),
                        QStringLiteral("getwindowname"), QStringLiteral("%@")});
    }

    void focus(const QString& window)
    {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    }

    void key(const QString& window, const QString& keys)
    {
        focus(window);
        xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), keys});
        QThread::msleep(150);
    }

    // A character the keyboard map lacks (Chinese) is typed by mapping a
    // spare key to it for the moment of the key press; a program that reads
    // the key before it has learned of the new map sees another character
    // or none. Such characters go one by one with time to learn the map.
    void type(const QString& window, const QString& text)
    {
        focus(window);
        QString plain;
        const auto typePlain = [&] {
            if (!plain.isEmpty())
                xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                         plain});
            plain.clear();
        };
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                plain += c;
                continue;
            }
            typePlain();
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("120"),
                     QString(c)});
            QThread::msleep(80);
        }
        typePlain();
        QThread::msleep(150);
    }

private:
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
};
