/*
 * Feeds DataLocation and CommandLine prepared input and compares their answers, without starting a
 * program or opening a database. The folder tests build a small tree under a temporary root, write
 * settings files into it and pass its paths in a DataLocation::Folders, so the result depends on
 * that tree and not on the machine. The command-line tests parse argument lists against a
 * CommandLine::Program described in the test. A slot ending in _data fills the table over which Qt
 * Test runs the slot of the same name, row by row.
 */
#include "common/app/CommandLine.h"
#include "common/app/DataLocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Where a program keeps its data: beside itself when it may write its
// folder, and for an installed copy in the folder its settings name or the
// user's data folder; and which command line starts which way.
class tst_installedcopy : public QObject
{
    Q_OBJECT

private slots:
    void databaseFolder_data();
    void databaseFolder();
    void settingsFileBesideTheProgramWins();
    void commandLine_data();
    void commandLine();
    void usageNamesEveryOption();

private:
    static void write(const QString& path, const QByteArray& text);
};

// Opening with WriteOnly empties an existing file, so a second call for the same path replaces its
// text; settingsFileBesideTheProgramWins relies on this. The file is closed on return, so the text
// is on disk before locate reads it.
void tst_installedcopy::write(const QString& path, const QByteArray& text)
{
    // QFile::open creates a file but no folders; "etc" comes into being here.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Folders are given relative to a temporary root: "bin" is the program's,
// "etc" the system-wide settings folder, "home" the user's data folder.
void tst_installedcopy::databaseFolder_data()
{
    // The rows below must stream their values in this order and with these types, and
    // databaseFolder fetches them by these names.
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QByteArray>("besideProgram"); // examdb.ini beside it; empty: none
    QTest::addColumn<QByteArray>("systemWide");    // etc/examdb.ini; empty: none
    QTest::addColumn<QString>("folder");           // where exam.mdb is expected
    QTest::addColumn<QString>("mode");

    QTest::newRow("build tree") << false << QByteArray() << QByteArray() << "bin"
                                << "dj";
    // The system-wide file asks for another folder and another mode, so reading it would fail
    // either comparison.
    QTest::newRow("build tree ignores the system-wide file")
        << false << QByteArray() << QByteArray("[database]\nfolder=/elsewhere\nmode=wl\n") << "bin"
        << "dj";
    // A relative folder counts from the settings file's own folder: bin/examdb.ini with
    // folder=data gives bin/data.
    QTest::newRow("copied folder names its data folder")
        << false << QByteArray("[database]\nfolder=data\n") << QByteArray() << "bin/data"
        << "dj";
    QTest::newRow("installed, no settings: the user's data folder")
        << true << QByteArray() << QByteArray() << "home"
        << "dj";
    // Here the relative folder starts at etc, and the ".." must be resolved: etc/../shared/exam is
    // expected as shared/exam.
    QTest::newRow("installed, system-wide file names a folder")
        << true << QByteArray() << QByteArray("[database]\nfolder=../shared/exam\n")
        << "shared/exam"
        << "dj";
    // The file names a server but no folder, so the folder still falls back to the user's data
    // folder.
    QTest::newRow("installed, system-wide server mode")
        << true << QByteArray() << QByteArray("[database]\nmode=wl\nhost=db.school.example\n")
        << "home"
        << "wl";
}

// Installed rows list the program's folder as bin/../bin, so comparing the two paths as plain text
// would not find it; they have to be normalised first.
void tst_installedcopy::databaseFolder()
{
    QFETCH(bool, installed);
    QFETCH(QByteArray, besideProgram);
    QFETCH(QByteArray, systemWide);
    QFETCH(QString, folder);
    QFETCH(QString, mode);

    QTemporaryDir root;
    // Paths are compared as text below. With links in the temporary path already resolved, it
    // makes no difference whether the code under test resolves them too.
    const QString base = QDir(root.path()).canonicalPath();
    DataLocation::Folders folders;
    folders.program = base + QStringLiteral("/bin");
    folders.systemSettings = base + QStringLiteral("/etc");
    folders.userData = base + QStringLiteral("/home");
    // The program's folder has to exist even in rows that put no file there. The "home" folder is
    // not made: the test compares its path without opening anything in it.
    QVERIFY(QDir().mkpath(folders.program));
    // The program's folder counts as one of the system's program folders:
    // installed even for root, who may write it.
    if (installed)
        folders.systemPrograms << folders.program + QStringLiteral("/../bin");
    if (!besideProgram.isEmpty())
        write(folders.program + QStringLiteral("/examdb.ini"), besideProgram);
    if (!systemWide.isEmpty())
        write(folders.systemSettings + QStringLiteral("/examdb.ini"), systemWide);

    // Asked directly and again through locate, so the two answers must agree.
    QCOMPARE(DataLocation::isInstalledCopy(folders), installed);
    const DataLocation::Place place = DataLocation::locate(folders);
    QCOMPARE(place.installed, installed);
    // Rows without a settings file pass here too: a missing file is no error.
    QCOMPARE(place.settings.error, QString());
    QCOMPARE(place.settings.mode, mode);
    QCOMPARE(place.databaseFolder, base + QLatin1Char('/') + folder);
    QCOMPARE(place.databaseFile(), base + QLatin1Char('/') + folder + QStringLiteral("/exam.mdb"));
}

// Both settings files exist and the copy counts as installed, the case in which the system-wide
// file would otherwise be used. The folders they name are absolute and need not exist, as they are
// just compared.
void tst_installedcopy::settingsFileBesideTheProgramWins()
{
    QTemporaryDir root;
    DataLocation::Folders folders;
    folders.program = root.filePath(QStringLiteral("bin"));
    folders.systemSettings = root.filePath(QStringLiteral("etc"));
    folders.userData = root.filePath(QStringLiteral("home"));
    folders.systemPrograms << folders.program;
    QVERIFY(QDir().mkpath(folders.program));
    write(folders.program + QStringLiteral("/examdb.ini"), "[database]\nfolder=/srv/beside\n");
    write(folders.systemSettings + QStringLiteral("/examdb.ini"), "[database]\nfolder=/srv/etc\n");
    const DataLocation::Place place = DataLocation::locate(folders);
    QCOMPARE(place.databaseFolder, QStringLiteral("/srv/beside"));
    QCOMPARE(place.settings.settingsFile, folders.program + QStringLiteral("/examdb.ini"));

    // A faulty settings file is reported, never passed over for the other.
    write(folders.program + QStringLiteral("/examdb.ini"), "[database]\nmode=xx\n");
    // The system-wide file is still there and valid, so falling back to it would leave the error
    // empty and fail this check.
    QVERIFY(!DataLocation::locate(folders).settings.error.isEmpty());
}

void tst_installedcopy::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The enum is stored as int, which Qt Test can hold and print without the type being
    // registered.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("exitCode"); // of CommandLine::answer; -1: the program goes on
    QTest::addColumn<QString>("value");

    using Kind = CommandLine::Request::Kind;
    QTest::newRow("none") << QStringList() << int(Kind::Windows) << QString() << -1 << QString();
    QTest::newRow("demo") << QStringList{QStringLiteral("--demo")} << int(Kind::Option)
                          << QStringLiteral("--demo") << -1 << QString();
    // Both "-platform" and its value are skipped, and the program's own option behind them is
    // still found.
    QTest::newRow("Qt's options pass")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                       QStringLiteral("--copy-to-server")}
        << int(Kind::Option) << QStringLiteral("--copy-to-server") << -1 << QString();
    // Help wins over an option given before it, and that option is not reported.
    QTest::newRow("help") << QStringList{QStringLiteral("--demo"), QStringLiteral("--help")}
                          << int(Kind::Help) << QString() << 0 << QString();
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << int(Kind::Help) << QString() << 0
                        << QString();
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << int(Kind::Version)
                             << QString() << 0 << QString();
    // Begins with the known "--demo", so options must be matched whole and not by their beginning.
    QTest::newRow("unknown") << QStringList{QStringLiteral("--demo-school")} << int(Kind::Wrong)
                             << QString() << 2 << QString();
    QTest::newRow("two ways at once")
        << QStringList{QStringLiteral("--demo"), QStringLiteral("--copy-to-server")}
        << int(Kind::Wrong) << QString() << 2 << QString();
    QTest::newRow("backup into a folder")
        << QStringList{QStringLiteral("--backup"), QStringLiteral("/mnt/beifen")}
        << int(Kind::Option) << QStringLiteral("--backup") << -1 << QStringLiteral("/mnt/beifen");
    // Unlike the other wrong requests above, this one keeps the option's name, which tells whose
    // value is missing.
    QTest::newRow("backup without its folder")
        << QStringList{QStringLiteral("--backup")} << int(Kind::Wrong) << QStringLiteral("--backup")
        << 2 << QString();
    // Taking the next argument blindly would make a backup into a folder called "--demo".
    QTest::newRow("an option in the folder's place")
        << QStringList{QStringLiteral("--backup"), QStringLiteral("--demo")} << int(Kind::Wrong)
        << QStringLiteral("--backup") << 2 << QString();
}

// Of the three options just "--backup" has a third text, the name of its value; that is what makes
// it expect one. The same description goes to parse and to answer.
void tst_installedcopy::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, kind);
    QFETCH(QString, option);
    QFETCH(int, exitCode);
    QFETCH(QString, value);
    const CommandLine::Program program{
        QStringLiteral("examadmin"),
        QStringLiteral("管理程序"),
        {{QStringLiteral("--demo"), QStringLiteral("演示")},
         {QStringLiteral("--copy-to-server"), QStringLiteral("复制")},
         {QStringLiteral("--backup"), QStringLiteral("备份"), QStringLiteral("文件夹")}}};
    const CommandLine::Request request = CommandLine::parse(arguments, program);
    QCOMPARE(int(request.kind), kind);
    QCOMPARE(request.option, option);
    QCOMPARE(request.value, value);
    // Help and version give 0, a wrong request 2; with -1 there is nothing to answer and the start
    // continues.
    QCOMPARE(CommandLine::answer(request, program), exitCode);
}

// The program declares "--demo" alone, so "--help" and "--version" in the text must come from
// CommandLine itself.
void tst_installedcopy::usageNamesEveryOption()
{
    const CommandLine::Program program{QStringLiteral("examdesk"),
                                       QStringLiteral("考试程序"),
                                       {{QStringLiteral("--demo"), QStringLiteral("演示学校")}}};
    const QString usage = CommandLine::usage(program);
    for (const char* expected : {"用法：examdesk", "--demo", "演示学校", "--help", "--version"})
        QVERIFY2(usage.contains(QString::fromUtf8(expected)), qPrintable(usage));
}

// No widgets are used, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(tst_installedcopy)
#include "tst_installedcopy.moc"
