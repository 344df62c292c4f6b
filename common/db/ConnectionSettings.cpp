/*
 * Turns the settings file into a checked Choice, and a Server into the texts needed to connect, to
 * describe the connection and to explain a failure. Reading stops at the first problem and leaves
 * its message in the error field, so a caller must look at that field before it uses the rest. The
 * helpers report by returned text, where empty means success. Nothing here opens a connection.
 */
#include "common/db/ConnectionSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QSysInfo>

#include <cstdio>

#include <sys/stat.h>

namespace ConnectionSettings {
namespace {

// A value in libpq's connection text: between single quotes, with quotes
// and backslashes escaped.
QString quoted(QString value)
{
    // Backslashes go first: it's becomes it\'s. In the other order the backslash added for the
    // quote would be doubled, and the quote would then end the value early.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// The keys of the [database] section, their names in small letters.
QHash<QString, QString> databaseEntries(QSettings& file)
{
    QHash<QString, QString> entries;
    // Sections whose names differ only in case are merged; for a key found twice, the one read
    // last wins.
    for (const QString& group : file.childGroups()) {
        if (group.compare(QLatin1String("database"), Qt::CaseInsensitive) != 0)
            continue;
        file.beginGroup(group);
        for (const QString& key : file.childKeys())
            entries.insert(key.trimmed().toLower(), file.value(key).toString().trimmed());
        file.endGroup();
    }
    return entries;
}

const QStringList& sslModes()
{
    static const QStringList modes = {QStringLiteral("disable"),   QStringLiteral("allow"),
                                      QStringLiteral("prefer"),    QStringLiteral("require"),
                                      QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes;
}

// What to check, by the driver's words.
QString adviceFor(const QString& driverText)
{
    // The words below are in small letters, so the text must be too. The first match wins, so
    // narrow tests come before wide ones: "does not support ssl" has to precede the plain "ssl"
    // test, which would blame the certificate.
    const QString t = driverText.toLower();
    const auto has = [&t](const char* words) { return t.contains(QLatin1String(words)); };
    if (has("password authentication failed") || has("no password supplied") ||
        has("authentication failed"))
        return QStringLiteral("服务器没有接受登录。请检查口令文件里这个用户的口令。");
    if (has("role") && has("does not exist"))
        return QStringLiteral("服务器上没有这个用户。请检查设置文件中的 user。");
    if (has("database") && has("does not exist"))
        return QStringLiteral("服务器上没有这个数据库。请检查设置文件中的 dbname。");
    if (has("does not support ssl"))
        return QStringLiteral(
            "设置文件要求加密连接（sslmode），而服务器不支持加密。请管理员在服务器"
            "上开启 SSL，或核对 sslmode。");
    if (has("certificate") || has("ssl"))
        return QStringLiteral("无法验证服务器的证书。请检查 sslrootcert 指定的根证书，以及 host "
                              "是否就是证书上的服务器名。");
    if (has("too many clients") || has("remaining connection slots"))
        return QStringLiteral("服务器的连接已满。请管理员调大服务器的 max_connections（每台考试机"
                              "一个连接，再加上教师机）。");
    if (has("pg_hba.conf"))
        return QStringLiteral(
            "服务器不允许从本机连接。请管理员在服务器的 pg_hba.conf 中允许本机。");
    if (has("could not translate host name"))
        return QStringLiteral("找不到这个服务器名。请检查设置文件中的 host 和本机的网络设置。");
    if (has("timeout expired") || has("connection refused") || has("could not connect") ||
        has("no such file or directory") || has("unreachable") || has("server closed"))
        return QStringLiteral("服务器没有应答。请检查服务器是否开机、数据库服务是否在运行、网络是否"
                              "连通，以及设置文件中的 host 和 port。");
    return QStringLiteral("请检查设置文件 examdb.ini 和网络。");
}

} // namespace

QString applicationName()
{
    QString name =
        QCoreApplication::applicationName() + QLatin1Char(' ') + QSysInfo::machineHostName();
    // A semicolon would split the option in Qt's driver.
    name.remove(QLatin1Char(';'));
    return name.trimmed();
}

// adviceFor spells this name out in its last message, so a new name must be changed there too.
QString fileName()
{
    return QStringLiteral("examdb.ini");
}

// Connection::reconnect looks for the exact text connect_timeout=15 to shorten the wait, so that
// number must change in both places. tcp_user_timeout counts milliseconds, the other times
// seconds.
QString Server::connectOptions() const
{
    // A network that drops without a word (a cable pulled, a switch
    // restarted) ends a statement within seconds rather than after the
    // system's quarter of an hour of retransmissions: an exam machine
    // then keeps its answers and waits for the server instead of freezing.
    QStringList options{QStringLiteral("connect_timeout=15"), QStringLiteral("keepalives_idle=10"),
                        QStringLiteral("keepalives_interval=3"),
                        QStringLiteral("keepalives_count=3"),
                        QStringLiteral("tcp_user_timeout=15000")};
    // An option left empty is not passed at all, so libpq's own default applies.
    if (!passfile.isEmpty())
        options << QStringLiteral("passfile=") + quoted(passfile);
    // Needs no quoting when it comes from readFile, which admits only the words in sslModes.
    if (!sslmode.isEmpty())
        options << QStringLiteral("sslmode=") + sslmode;
    if (!sslrootcert.isEmpty())
        options << QStringLiteral("sslrootcert=") + quoted(sslrootcert);
    const QString name = applicationName();
    // Quoted because the name normally holds a space, at which libpq would end the value.
    if (!name.isEmpty())
        options << QStringLiteral("application_name=") + quoted(name);
    return options.join(QLatin1Char(';'));
}

// For display, not for connecting: values are unquoted, and the time limits and root certificate
// are left out. Host db1, port 5432 and database exam give
// Driver=QPSQL;host=db1;port=5432;dbname=exam.
QString Server::describe() const
{
    QStringList parts{QStringLiteral("Driver=QPSQL")};
    if (!host.isEmpty())
        parts << QStringLiteral("host=") + host;
    if (port > 0)
        parts << QStringLiteral("port=%1").arg(port);
    if (!database.isEmpty())
        parts << QStringLiteral("dbname=") + database;
    if (!user.isEmpty())
        parts << QStringLiteral("user=") + user;
    if (!passfile.isEmpty())
        parts << QStringLiteral("passfile=") + passfile;
    if (!sslmode.isEmpty())
        parts << QStringLiteral("sslmode=") + sslmode;
    return parts.join(QLatin1Char(';'));
}

// The driver's text only selects the advice; it is not itself part of the message.
QString Server::failure(const QString& driverText) const
{
    QStringList where;
    where << (host.isEmpty() ? QStringLiteral("本机") : host);
    if (port > 0)
        where << QStringLiteral("端口 %1").arg(port);
    if (!database.isEmpty())
        where << QStringLiteral("数据库 ") + database;
    if (!user.isEmpty())
        where << QStringLiteral("用户 ") + user;
    return QStringLiteral("无法连接数据库服务器（") + where.join(QStringLiteral("，")) +
           QStringLiteral("）。") + adviceFor(driverText);
}

// libpq ignores a password file that group or others can access, so checking first gives a clear
// message in place of a refused login.
QString checkPassfile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("口令文件不存在：") + path;
    struct stat st
    {
    };
    // stat follows links, so a link to a regular file passes and its target's permissions are the
    // ones tested.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("口令文件不是普通文件：") + path;
    // Any group or other bit refuses the file: 0640 fails, 0600 and 0400 pass.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("口令文件可以被其他用户读取，请把权限改为只有所有者可读写（chmod "
                              "600）：") +
               path;
    return {};
}

Choice read(const QString& folder)
{
    return readFile(folder + QLatin1Char('/') + fileName());
}

Choice readFile(const QString& path)
{
    Choice choice;
    // No file is not an error: the Choice keeps its defaults, and its empty settingsFile shows
    // that none was read.
    if (!QFileInfo::exists(path))
        return choice;
    choice.settingsFile = path;
    QSettings file(path, QSettings::IniFormat);
    // Without this test an unreadable file would look like an empty one and silently select dj.
    if (file.status() != QSettings::NoError) {
        choice.error = QStringLiteral("设置文件无法读取：") + path;
        return choice;
    }
    const QHash<QString, QString> entries = databaseEntries(file);
    // The default covers only a missing key. An empty mode is refused below, and so is WL, since
    // values keep their case.
    choice.mode = entries.value(QStringLiteral("mode"), QStringLiteral("dj"));
    if (choice.mode != QLatin1String("dj") && choice.mode != QLatin1String("wl")) {
        choice.error =
            QStringLiteral("设置文件中的 mode 只能是 dj（单机版）或 wl（网络版）：") + path;
        return choice;
    }
    // The key alone is enough to refuse the file, even with no value and in mode dj.
    if (entries.contains(QStringLiteral("password"))) {
        choice.error = QStringLiteral("设置文件里不能写口令，请把口令放在只有所有者可读的口令文件"
                                      "里（passfile）：") +
                       path;
        return choice;
    }
    // Relative paths count from the settings file, not from the working directory: in /etc/exam,
    // passfile=../pw becomes /etc/pw.
    const QDir settingsFolder = QFileInfo(path).absoluteDir();
    Server& server = choice.server;
    server.host = entries.value(QStringLiteral("host"));
    server.database = entries.value(QStringLiteral("dbname"));
    server.user = entries.value(QStringLiteral("user"));
    // A password file beside the settings file may be named by its name alone.
    server.passfile = entries.value(QStringLiteral("passfile"));
    // An empty name would resolve to the folder itself, so it must stay empty to mean "not set".
    if (!server.passfile.isEmpty())
        server.passfile = QDir::cleanPath(settingsFolder.absoluteFilePath(server.passfile));
    server.sslmode = entries.value(QStringLiteral("sslmode")).toLower();
    if (!server.sslmode.isEmpty() && !sslModes().contains(server.sslmode)) {
        choice.error = QStringLiteral("设置文件中的 sslmode 只能是 ") +
                       sslModes().join(QStringLiteral("、")) + QStringLiteral("：") + path;
        return choice;
    }
    const QString rootcert = entries.value(QStringLiteral("sslrootcert"));
    if (!rootcert.isEmpty())
        server.sslrootcert = QDir::cleanPath(settingsFolder.absoluteFilePath(rootcert));
    const QString dataFolder = entries.value(QStringLiteral("folder"));
    if (!dataFolder.isEmpty())
        choice.dataFolder = QDir::cleanPath(settingsFolder.absoluteFilePath(dataFolder));
    const QString port = entries.value(QStringLiteral("port"));
    // A missing port leaves the field untouched; 0, 65536 and 5432x are refused.
    if (!port.isEmpty()) {
        bool ok = false;
        server.port = port.toInt(&ok);
        if (!ok || server.port <= 0 || server.port > 65535) {
            choice.error = QStringLiteral("设置文件中的端口号不对：") + port;
            return choice;
        }
    }
    // Qt's driver separates libpq options by ';': such a path cannot be passed.
    if (server.passfile.contains(QLatin1Char(';'))) {
        choice.error = QStringLiteral("口令文件的路径里不能有分号：") + server.passfile;
        return choice;
    }
    if (server.sslrootcert.contains(QLatin1Char(';'))) {
        choice.error = QStringLiteral("根证书的路径里不能有分号：") + server.sslrootcert;
        return choice;
    }
    // The files themselves are checked only in mode wl, so leftover server entries naming missing
    // files do not stop a dj start.
    if (choice.mode == QLatin1String("wl") && !server.sslrootcert.isEmpty() &&
        !QFileInfo(server.sslrootcert).isFile()) {
        choice.error = QStringLiteral("根证书文件不存在：") + server.sslrootcert;
        return choice;
    }
    // Earlier errors have all returned, so this assignment overwrites none.
    if (choice.mode == QLatin1String("wl") && !server.passfile.isEmpty())
        choice.error = checkPassfile(server.passfile);
    return choice;
}

QString serverRequired(const Choice& choice)
{
    // The file's own error comes first: after a failed read, advice to set mode=wl would mislead.
    if (!choice.error.isEmpty())
        return choice.error;
    if (choice.mode != QLatin1String("wl"))
        return QStringLiteral("请先在设置文件 ") + fileName() +
               QStringLiteral(" 中设置数据库服务器（mode=wl）");
    return {};
}

void say(const QString& text)
{
    // The text is an argument, not the format, so a percent sign in it prints as it is. The flush
    // makes it appear at once even when the output is a pipe.
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

} // namespace ConnectionSettings
