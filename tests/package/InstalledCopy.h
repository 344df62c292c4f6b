#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

// The package's contents extracted with dpkg-deb into a folder that the
// programs cannot write, as an installed copy is. Root may write any folder,
// so a test run by root starts the programs as the user "nobody".
class InstalledCopy
{
public:
    // Extracts the package; what went wrong, empty when all is ready.
    QString extract(const QString& package)
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        // Other users reach the extracted programs; nobody may write them.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup |
                                                QFile::ReadOther | QFile::ExeOther);
        QString out;
        if (!run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), package, tree()}, &out))
            return QStringLiteral("dpkg-deb -x failed: ") + out;
        if (!run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a-w"), tree()},
                 &out))
            return QStringLiteral("chmod failed: ") + out;
        return {};
    }

    ~InstalledCopy()
    {
        // Writable again, so that the temporary folder can be removed.
        run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), tree()});
    }

    QString tree() const { return m_dir.filePath(QStringLiteral("root")); }
    QString file(const QString& path) const { return tree() + QLatin1Char('/') + path; }
    QString program(const QString& name) const { return file(QStringLiteral("usr/bin/") + name); }

    // The command that starts a program of the package as a user who cannot
    // write its folder, and its arguments.
    QPair<QString, QStringList> command(const QString& name, const QStringList& arguments) const
    {
        if (::geteuid() != 0)
            return {program(name), arguments};
        return {QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=%1").arg(user()->pw_uid),
                            QStringLiteral("--regid=%1").arg(user()->pw_gid),
                            QStringLiteral("--clear-groups"), QStringLiteral("--"), program(name)} +
                    arguments};
    }

    // Hands a folder (and what it holds) to the user the programs run as.
    static bool giveToProgramUser(const QString& path)
    {
        if (::geteuid() != 0)
            return true;
        return run(QStringLiteral("chown"),
                   {QStringLiteral("-R"),
                    QStringLiteral("%1:%2").arg(user()->pw_uid).arg(user()->pw_gid), path});
    }

    // The tools the checks need that are missing.
    static QStringList missingTools(const QStringList& tools)
    {
        QStringList missing;
        for (const QString& tool : tools)
            if (QStandardPaths::findExecutable(tool).isEmpty())
                missing << tool;
        if (::geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            missing << QStringLiteral("setpriv");
        if (::geteuid() == 0 && !user())
            missing << QStringLiteral("the user nobody");
        return missing;
    }

    // Runs a command to its end; true when it exited 0. Its output goes to
    // `out` (standard output and errors together).
    static bool run(const QString& program, const QStringList& arguments, QString* out = nullptr,
                    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        const bool finished = p.waitForFinished(300000);
        if (out)
            *out = QString::fromUtf8(p.readAll());
        return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private:
    static const passwd* user() { return ::getpwnam("nobody"); }

    QTemporaryDir m_dir;
};
