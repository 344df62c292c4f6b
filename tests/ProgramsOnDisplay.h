#pragma once

#include "XvfbSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The real programs for end-to-end tests: copies of the built programs in a
// folder of their own, where they find (or make) exam.mdb as a school's copy
// does, started on a private X display and driven with real keys and clicks.
class ProgramsOnDisplay
{
public:
    ProgramsOnDisplay() = default;
    ProgramsOnDisplay(const ProgramsOnDisplay&) = delete;
    ProgramsOnDisplay& operator=(const ProgramsOnDisplay&) = delete;
    ~ProgramsOnDisplay() { stopAll(); }

    // Starts the display (of that screen size, see XvfbSession::start) and
    // copies the programs (full paths of the built ones) into the folder;
    // what went wrong, empty when all is ready.
    QString setUp(const QStringList& programs, const QString& screen = QString())
    {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is missing: scripts/install-deps installs it")
                    .arg(QString::fromLatin1(tool));
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        if (!(screen.isEmpty() ? m_x.start() : m_x.start(screen)))
            return QStringLiteral("Xvfb did not start: ") + m_x.serverLog();
        for (const QString& from : programs)
            if (!QFile::copy(from, path(QFileInfo(from).fileName())))
                return QStringLiteral("cannot copy ") + from;
        return {};
    }

    XvfbSession& x() { return m_x; }
    QString folder() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString database() const { return path(QStringLiteral("exam.mdb")); }

    // Starts the folder's copy of the program on the display, with the
    // environment of XvfbSession::programEnvironment and the given changes
    // (an empty value removes the variable).
    QProcess* start(const QString& program, const QList<QPair<QString, QString>>& changes = {})
    {
        return startCommand(path(program), {}, changes);
    }

    // Starts any command on the display the same way (an installed copy, or
    // a program run as another user).
    QProcess* startCommand(const QString& command, const QStringList& arguments,
                           const QList<QPair<QString, QString>>& changes = {})
    {
        auto* p = new QProcess;
        QProcessEnvironment env = m_x.programEnvironment(folder());
        for (const auto& [name, value] : changes) {
            if (value.isEmpty())
                env.remove(name);
            else
                env.insert(name, value);
        }
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setWorkingDirectory(folder());
        p->start(command, arguments);
        m_processes << p;
        return p;
    }

    // Ends every program started here (cleanup of a test function).
    void stopAll()
    {
        for (QProcess* p : std::as_const(m_processes)) {
            p->kill();
            p->waitForFinished(5000);
        }
        qDeleteAll(m_processes);
        m_processes.clear();
    }

    // A machine without a sound mixer says so when a window with sounds
    // loads; the box is confirmed and the window goes on.
    void dismissMixerMessage(int waitMs = 300)
    {
        const QString box = m_x.waitForWindow(QStringLiteral("Volume Control"), waitMs);
        if (!box.isEmpty())
            m_x.key(box, QStringLiteral("Return"));
    }

    // Signs in to examadmin as the first account; the main window, empty
    // when it does not come. Without a password the login offers the
    // delivered one and Enter goes on to "确定"; a chosen one is typed.
    QString signInToAdmin(const QString& password = {})
    {
        const QString login = m_x.waitForWindow(QStringLiteral("^登录$"), 60000);
        if (login.isEmpty())
            return {};
        if (!password.isEmpty()) {
            m_x.key(login, QStringLiteral("Tab"));
            m_x.type(login, password);
        }
        for (int i = 0; i < 4 && !m_x.waitForWindow(QStringLiteral("^登录$"), 300).isEmpty(); ++i)
            m_x.key(login, QStringLiteral("Return"));
        return m_x.waitForWindow(QStringLiteral("^Zelbrin网上考试管理系统"));
    }

    // A student signs in to the exam with the two numbers, typed and
    // confirmed; the exam window, empty when it does not come. A mixer's
    // message on the way is confirmed.
    QString signInToExam(const QString& student, const QString& paper)
    {
        const QString signIn = m_x.waitForWindow(QStringLiteral("开始考试"), 60000);
        if (signIn.isEmpty())
            return {};
        m_x.type(signIn, student);
        m_x.key(signIn, QStringLiteral("Tab"));
        m_x.type(signIn, paper);
        m_x.key(signIn, QStringLiteral("Return"));
        m_x.key(signIn, QStringLiteral("space"));
        QString exam;
        QElapsedTimer waited;
        waited.start();
        while (exam.isEmpty() && waited.elapsed() < 30000) {
            dismissMixerMessage(500);
            exam = m_x.waitForWindow(QStringLiteral("^Zelbrin考试系统$"), 500);
        }
        return exam;
    }

    // A click at a point of the window, in the window's own coordinates.
    void click(const QString& window, int x, int y)
    {
        m_x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                     QStringLiteral("--window"), window, QString::number(x), QString::number(y),
                     QStringLiteral("click"), QStringLiteral("1")});
        QThread::msleep(300);
    }

    // The window that has the keyboard focus (a message box just shown).
    QString focusedWindow() { return m_x.xdotool({QStringLiteral("getwindowfocus")}); }

    // What a program printed and which windows are open, for failure messages.
    QString diagnosis(QProcess* p)
    {
        return QString::fromUtf8(p->readAll()) + QStringLiteral("\nwindows: ") + m_x.windowNames() +
               QStringLiteral("\nX server ") + m_x.serverLog();
    }

private:
    XvfbSession m_x;
    QTemporaryDir m_dir;
    QList<QProcess*> m_processes;
};
