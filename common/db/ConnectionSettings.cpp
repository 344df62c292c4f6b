#include "common/db/ConnectionSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

namespace ConnectionSettings {
namespace {

// A value in libpq's connection text: between single quotes, with quotes
// and backslashes escaped.
QString quoted(QString value)
{
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

} // namespace

QString fileName()
{
    return QStringLiteral("examdb.ini");
}

QString Server::connectOptions() const
{
    QStringList options{QStringLiteral("connect_timeout=15")};
    if (!passfile.isEmpty())
        options << QStringLiteral("passfile=") + quoted(passfile);
    return options.join(QLatin1Char(';'));
}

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
    return parts.join(QLatin1Char(';'));
}

QString checkPassfile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("口令文件不存在：") + path;
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("口令文件不是普通文件：") + path;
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
    if (!QFileInfo::exists(path))
        return choice;
    choice.settingsFile = path;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        choice.error = QStringLiteral("设置文件无法读取：") + path;
        return choice;
    }
    file.beginGroup(QStringLiteral("database"));
    choice.mode = file.value(QStringLiteral("mode"), QStringLiteral("dj")).toString().trimmed();
    if (choice.mode != QLatin1String("dj") && choice.mode != QLatin1String("wl")) {
        choice.error =
            QStringLiteral("设置文件中的 mode 只能是 dj（单机版）或 wl（网络版）：") + path;
        return choice;
    }
    if (file.contains(QStringLiteral("password"))) {
        choice.error = QStringLiteral("设置文件里不能写口令，请把口令放在只有所有者可读的口令文件"
                                      "里（passfile）：") +
                       path;
        return choice;
    }
    Server& server = choice.server;
    server.host = file.value(QStringLiteral("host")).toString().trimmed();
    server.database = file.value(QStringLiteral("dbname")).toString().trimmed();
    server.user = file.value(QStringLiteral("user")).toString().trimmed();
    server.passfile = file.value(QStringLiteral("passfile")).toString().trimmed();
    const QString dataFolder = file.value(QStringLiteral("folder")).toString().trimmed();
    if (!dataFolder.isEmpty())
        choice.dataFolder =
            QDir::cleanPath(QFileInfo(path).absoluteDir().absoluteFilePath(dataFolder));
    const QString port = file.value(QStringLiteral("port")).toString().trimmed();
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
    if (choice.mode == QLatin1String("wl") && !server.passfile.isEmpty())
        choice.error = checkPassfile(server.passfile);
    return choice;
}

} // namespace ConnectionSettings
