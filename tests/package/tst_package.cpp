/*
 * Checks a built .deb from the outside. initTestCase finds the package, extracts it once into
 * m_copy and prepares m_programs; the tests after it depend on that state. One group runs
 * packaging tools on the package or the extracted files and judges their exit codes and output.
 * The other starts the extracted programs with a data folder of their own, drives their windows by
 * key presses, then opens the database they wrote. The programs are stopped, or have ended, before
 * this process opens their database, and cleanup closes the shared connection after each test.
 */
#include "InstalledCopy.h"
#include "ProgramsOnDisplay.h"
#include "examdesk/DeskProgram.h"
#include "examdesk/ExamFixture.h"

#include "common/db/Database.h"

#include <QRegularExpression>
#include <QtTest>

// The Debian package as a school's IT person gets it: built from this tree,
// clean for lintian, menu entries, metainfo and manual pages that validate,
// and the programs of the extracted package, started from a folder they
// cannot write, keeping their data in the user's data folder.
class tst_package : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lintianFindsNoError();
    void holdsWhatAnInstallationNeeds_data();
    void holdsWhatAnInstallationNeeds();
    void dependenciesAreComputed();
    void desktopEntriesValidate_data();
    void desktopEntriesValidate();
    void metainfoValidates();
    void manualPagesRenderAndNameEveryOption_data();
    void manualPagesRenderAndNameEveryOption();
    void demoSchoolOpensFromTheInstalledCopy();
    void installedCopyKeepsItsDatabaseInTheDataFolder();
    void cleanup();

private:
    QProcess* startInstalled(const QString& name, const QStringList& arguments,
                             const QString& dataHome);
    QString sitExam(QProcess* desk);

    // Full path of the .deb, set by initTestCase and read by the tests that look at the package
    // itself, not at the extracted tree.
    QString m_package;
    // One extraction serves all tests, so a test must not change the tree. Its destructor makes
    // the tree writable again and the temporary folder goes with it.
    InstalledCopy m_copy;
    // Declared after m_copy and therefore destroyed before it, while the extracted programs are
    // still on disk.
    ProgramsOnDisplay m_programs;
};

// Qt Test calls this before the tests and runs none of them when a check here fails, so they may
// rely on m_package, m_copy and m_programs being ready.
void tst_package::initTestCase()
{
    // Must come first: for root it also reports a missing user nobody, whose entry
    // giveToProgramUser() and command() read without testing for null.
    const QStringList missing = InstalledCopy::missingTools(
        {QStringLiteral("lintian"), QStringLiteral("desktop-file-validate"),
         QStringLiteral("appstreamcli"), QStringLiteral("dpkg-deb"), QStringLiteral("man")});
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", ")) +
                                           QStringLiteral(" missing: scripts/install-deps "
                                                          "installs them")));
    const QDir built(QStringLiteral(PACKAGE_TEST_DIR));
    const QStringList packages = built.entryList({QStringLiteral("zelbrin_*.deb")}, QDir::Files);
    // Exactly one match is required. With none, packages.first() below would have nothing to
    // return; with two, it would be unclear which build is being tested.
    QVERIFY2(packages.size() == 1,
             qPrintable(QStringLiteral("package_build left no single zelbrin_*.deb in ") +
                        built.path()));
    m_package = built.filePath(packages.first());
    // An empty string means success here, so comparing with QString() prints the error text itself
    // when the step fails.
    QCOMPARE(m_copy.extract(m_package), QString());
    QCOMPARE(m_programs.setUp({}), QString());
    // The programs' own folder (their TMPDIR and XDG_RUNTIME_DIR) is theirs.
    QVERIFY(InstalledCopy::giveToProgramUser(m_programs.folder()));
}

// Qt Test calls this after each test function and each data row, failed ones too. A check that
// returns early therefore leaves no program running and no open database for the next test.
void tst_package::cleanup()
{
    m_programs.stopAll();
    Db::closeShared();
}

void tst_package::lintianFindsNoError()
{
    // The exit code alone does not decide. MultilineOption lets ^ match at the start of every
    // line, so an "E: " line after some "W: " lines is found as well. Warnings alone do not fail
    // the test as long as lintian exits 0; they are printed below.
    QString out;
    const bool clean = InstalledCopy::run(QStringLiteral("lintian"), {m_package}, &out);
    QVERIFY2(clean && !out.contains(QRegularExpression(QStringLiteral("^E: "),
                                                       QRegularExpression::MultilineOption)),
             qPrintable(out));
    if (!out.trimmed().isEmpty())
        qInfo("lintian:\n%s", qPrintable(out));
}

void tst_package::holdsWhatAnInstallationNeeds_data()
{
    // Paths are relative to the extracted root, without a leading slash, because
    // InstalledCopy::file() adds it. Each path is also the row's name, so a failure shows which
    // file is absent.
    QTest::addColumn<QString>("path");
    for (const char* path :
         {"usr/bin/examadmin", "usr/bin/examdesk", "usr/share/zelbrin/kaoshihelp/index.html",
          "usr/share/applications/examadmin.desktop", "usr/share/applications/examdesk.desktop",
          "usr/share/icons/hicolor/scalable/apps/examadmin.svg",
          "usr/share/icons/hicolor/scalable/apps/examdesk.svg",
          "usr/share/metainfo/cn.zelbrin.examadmin.metainfo.xml",
          "usr/share/metainfo/cn.zelbrin.examdesk.metainfo.xml",
          "usr/share/man/man1/examadmin.1.gz", "usr/share/man/man1/examdesk.1.gz",
          "usr/share/doc/zelbrin/copyright", "usr/share/doc/zelbrin/changelog.gz",
          "usr/bin/examdesk-kiosk", "usr/share/wayland-sessions/examdesk-kiosk.desktop"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void tst_package::holdsWhatAnInstallationNeeds()
{
    QFETCH(QString, path);
    QVERIFY2(QFileInfo(m_copy.file(path)).isFile(), qPrintable(path));
    // The kiosk session's entry names its start script, which runs.
    if (path.endsWith(QLatin1String("examdesk-kiosk.desktop"))) {
        // This entry lies in wayland-sessions, so desktopEntriesValidate, which looks in
        // usr/share/applications, does not cover it.
        QString out;
        QVERIFY2(
            InstalledCopy::run(QStringLiteral("desktop-file-validate"), {m_copy.file(path)}, &out),
            qPrintable(out));
        QVERIFY(QFileInfo(m_copy.file(QStringLiteral("usr/bin/examdesk-kiosk"))).isExecutable());
    }
}

void tst_package::dependenciesAreComputed()
{
    // dpkg-deb -f prints just the named control field, so the searches below cannot match text
    // from another field such as the description.
    QString depends;
    QVERIFY(InstalledCopy::run(QStringLiteral("dpkg-deb"),
                               {QStringLiteral("-f"), m_package, QStringLiteral("Depends")},
                               &depends));
    // Found by dpkg-shlibdeps in the programs, with the versions they need;
    // and what they load at run time without the linker knowing.
    for (const char* library :
         {"libqt6core6 (>=", "libqt6widgets6 (>=", "libqt6sql6 (>=", "libqt6multimedia6 (>=",
          "libsodium23 (>=", "libsqlite3-0 (>=", "libasound2 (>=", "libxlsxwriter", "libc6 (>=",
          "libqt6sql6-sqlite", "libqt6sql6-psql", "qt6-translations-l10n", "fonts-noto-cjk"})
        QVERIFY2(depends.contains(QString::fromLatin1(library)),
                 qPrintable(QString::fromLatin1(library) + QStringLiteral(" not in ") + depends));
}

// These rows also serve manualPagesRenderAndNameEveryOption_data, so a program added here needs a
// manual page with its options too.
void tst_package::desktopEntriesValidate_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("examadmin") << QStringLiteral("examadmin");
    QTest::newRow("examdesk") << QStringLiteral("examdesk");
}

void tst_package::desktopEntriesValidate()
{
    QFETCH(QString, program);
    const QString entry = m_copy.file(QStringLiteral("usr/share/applications/") + program +
                                      QStringLiteral(".desktop"));
    QString out;
    QVERIFY2(InstalledCopy::run(QStringLiteral("desktop-file-validate"), {entry}, &out),
             qPrintable(out));
    // Chinese and English names; the program and icon it names are in the package.
    QSettings desktop(entry, QSettings::IniFormat);
    // A desktop entry has the section and key=value form of an INI file, which is why QSettings
    // can read it. The keys below are looked up inside this section.
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    QVERIFY(!desktop.value(QStringLiteral("Name")).toString().isEmpty());
    QVERIFY(
        desktop.value(QStringLiteral("Name[zh_CN]")).toString().contains(QStringLiteral("考试")));
    // Exec must be the bare program name, without a path or arguments, so that the installed
    // program is found through PATH.
    QCOMPARE(desktop.value(QStringLiteral("Exec")).toString(), program);
    // Icon holds a theme name without folder or ending, so the path is put together here:
    // "examdesk" becomes usr/share/icons/hicolor/scalable/apps/examdesk.svg.
    QVERIFY(QFileInfo::exists(m_copy.file(QStringLiteral("usr/share/icons/hicolor/scalable/apps/") +
                                          desktop.value(QStringLiteral("Icon")).toString() +
                                          QStringLiteral(".svg"))));
}

void tst_package::metainfoValidates()
{
    const QDir folder(m_copy.file(QStringLiteral("usr/share/metainfo")));
    const QStringList files = folder.entryList({QStringLiteral("*.metainfo.xml")}, QDir::Files);
    // Without this count an empty folder would pass, because the loop would have nothing to
    // validate.
    QCOMPARE(files.size(), 2);
    for (const QString& file : files) {
        QString out;
        // With --no-net the links in the metainfo are not fetched, so the result does not depend
        // on a network connection.
        QVERIFY2(InstalledCopy::run(QStringLiteral("appstreamcli"),
                                    {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                     folder.filePath(file)},
                                    &out),
                 qPrintable(file + QLatin1Char('\n') + out));
    }
}

void tst_package::manualPagesRenderAndNameEveryOption_data()
{
    desktopEntriesValidate_data();
}

// Compares in one direction: an option listed by --help must be in the manual page. An option that
// only the page mentions is not noticed.
void tst_package::manualPagesRenderAndNameEveryOption()
{
    QFETCH(QString, program);
    // man's own warnings go to standard error, kept apart from the page.
    QProcess man;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANWIDTH"),
               QStringLiteral("1000")); // no option broken by a line end
    // A UTF-8 locale makes man write what fromUtf8 below expects, whatever locale the tester uses.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    man.setProcessEnvironment(env);
    // With -l man formats the given file instead of searching the system's manual, so a page of an
    // installed package is not taken by mistake.
    man.start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"),
                                      m_copy.file(QStringLiteral("usr/share/man/man1/") + program +
                                                  QStringLiteral(".1.gz"))});
    QVERIFY(man.waitForFinished(60000));
    const QString page = QString::fromUtf8(man.readAllStandardOutput());
    const QString warnings = QString::fromUtf8(man.readAllStandardError());
    QCOMPARE(man.exitCode(), 0);
    QVERIFY2(warnings.trimmed().isEmpty(), qPrintable(warnings));
    // The page header carries the name in capitals with its section, for example EXAMADMIN(1).
    QVERIFY2(page.contains(program.toUpper() + QStringLiteral("(1)")), qPrintable(page));

    // Every option the program itself lists.
    QString usage;
    QVERIFY2(InstalledCopy::run(m_copy.program(program), {QStringLiteral("--help")}, &usage),
             qPrintable(usage));
    QStringList options;
    // Takes a long option that comes first on an indented line: "  --demo  text" gives "--demo". A
    // line such as "  -h, --help" starts with the short form and gives nothing.
    const QRegularExpression option(QStringLiteral("^\\s+(--[a-z-]+)"),
                                    QRegularExpression::MultilineOption);
    for (auto it = option.globalMatch(usage); it.hasNext();)
        options << it.next().captured(1);
    // Two options that must be found, so that a changed help layout, which would leave the list
    // empty, cannot make the loop below pass with nothing compared.
    QVERIFY2(options.contains(QStringLiteral("--demo")) &&
                 options.contains(QStringLiteral("--version")),
             qPrintable(usage));
    for (const QString& name : std::as_const(options))
        QVERIFY2(page.contains(name),
                 qPrintable(name + QStringLiteral(" is not in man ") + program));
}

QProcess* tst_package::startInstalled(const QString& name, const QStringList& arguments,
                                      const QString& dataHome)
{
    // Run as root, command is setpriv and the program moves into args: setpriv --reuid=… --regid=…
    // --clear-groups -- …/usr/bin/examadmin --demo. For other users it is the program itself.
    const auto [command, args] = m_copy.command(name, arguments);
    // XDG_DATA_HOME decides where the database goes. HOME points to the folder that initTestCase
    // gave to the program user, so the tester's own home is not used.
    return m_programs.startCommand(command, args,
                                   {{QStringLiteral("XDG_DATA_HOME"), dataHome},
                                    {QStringLiteral("HOME"), m_programs.folder()}});
}

void tst_package::demoSchoolOpensFromTheInstalledCopy()
{
    const QString dataHome = m_programs.path(QStringLiteral("demo-data"));
    QProcess* admin =
        startInstalled(QStringLiteral("examadmin"), {QStringLiteral("--demo")}, dataHome);
    // The demo school is made before the login shows.
    QVERIFY2(!m_programs.x().waitForWindow(QStringLiteral("^登录$"), 180000).isEmpty(),
             qPrintable(m_programs.diagnosis(admin)));
    QVERIFY2(!m_programs.signInToAdmin().isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    const QString demo = dataHome + QStringLiteral("/zelbrin/demo/exam.mdb");
    QVERIFY(QFileInfo(demo).isFile());
    // The demo must stay in its own subfolder: neither the ordinary database nor a file beside the
    // program may appear.
    QVERIFY(!QFileInfo::exists(dataHome + QStringLiteral("/zelbrin/exam.mdb")));
    QVERIFY(!QFileInfo::exists(m_copy.program(QStringLiteral("exam.mdb"))));
    QString out;
    // The output arrives in pieces, so it is collected until the wanted word is in it, for at most
    // 20 waits of 500 ms, about 10 seconds.
    for (int i = 0; i < 20 && !out.contains(QStringLiteral("试卷号")); ++i) {
        admin->waitForReadyRead(500);
        out += QString::fromUtf8(admin->readAll());
    }
    QVERIFY2(out.contains(QStringLiteral("试一试考试：学号")), qPrintable(out));
    // Ends the program before this process opens the same database file.
    m_programs.stopAll();
    QCOMPARE(Db::openShared(demo), QString());
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from student")).toInt(), 60);
}

// Types the student number and the paper number, answers both questions and
// hands in; the output of the program when it did not end after its result.
QString tst_package::sitExam(QProcess* desk)
{
    // Problems are returned as text, since QVERIFY leaves with a bare return, which a function
    // with a result cannot use. The caller checks for an empty string.
    XvfbSession& x = m_programs.x();
    const QString dialog = x.waitForWindow(QStringLiteral("开始考试"), 60000);
    if (dialog.isEmpty())
        return QStringLiteral("no sign-in: ") + m_programs.diagnosis(desk);
    DeskProgram::typeNumbers(x, dialog, QStringLiteral("20260001"), QStringLiteral("202612130001"));
    x.key(dialog, QStringLiteral("Return"));
    QString exam;
    QElapsedTimer waited;
    waited.start();
    // A mixer message can come up before the exam window does, so each round dismisses it and then
    // looks for the window for 500 ms, up to about 30 seconds in total.
    while (exam.isEmpty() && waited.elapsed() < 30000) {
        DeskProgram::dismissMixerMessage(x);
        exam = x.waitForWindow(QStringLiteral("^Zelbrin考试系统$"), 500);
    }
    if (exam.isEmpty())
        return QStringLiteral("no exam window: ") + m_programs.diagnosis(desk);
    x.key(exam, QStringLiteral("F2"));   // the right choice of question 1
    x.key(exam, QStringLiteral("Next")); // Page Down stores it
    x.key(exam, QStringLiteral("F10"));  // hand in; Yes is the default button
    // Gives the confirmation time to open and take the focus. Asked too early, focusedWindow()
    // could still be the exam window, and Return would go there.
    QThread::msleep(500);
    x.key(m_programs.focusedWindow(), QStringLiteral("Return"));
    // Both must happen: the result window appears, and the program then ends by itself within 20
    // seconds. The caller reads its exit code after that.
    if (x.waitForWindow(QStringLiteral("考试成绩")).isEmpty() || !desk->waitForFinished(20000))
        return QStringLiteral("no result: ") + m_programs.diagnosis(desk);
    return {};
}

void tst_package::installedCopyKeepsItsDatabaseInTheDataFolder()
{
    const QString dataHome = m_programs.path(QStringLiteral("data"));
    const QString database = dataHome + QStringLiteral("/zelbrin/exam.mdb");
    QProcess* admin = startInstalled(QStringLiteral("examadmin"), {}, dataHome);
    QVERIFY2(!m_programs.signInToAdmin().isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    // Made at the first start in the data folder, none beside the program.
    QVERIFY(QFileInfo(database).isFile());
    QVERIFY(!QFileInfo::exists(m_copy.program(QStringLiteral("exam.mdb"))));
    m_programs.stopAll();

    // A teacher's paper and a student, then the exam on the same file.
    QCOMPARE(Db::openShared(database), QString());
    ExamFixture::addStudentAndChoiceEssayPaper();
    Db::closeShared();
    // Run as root, this process may have created files in the folder that nobody cannot write.
    // Handing it over after closeShared() includes them, so examdesk can store the exam.
    QVERIFY(InstalledCopy::giveToProgramUser(dataHome));
    QProcess* desk = startInstalled(QStringLiteral("examdesk"), {}, dataHome);
    const QString problem = sitExam(desk);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(desk->exitCode(), 0);

    QCOMPARE(Db::openShared(database), QString());
    // sitExam presses one answer key, F2 for question 1, and that gives the 2 points. Two rows are
    // still expected in kaoshijilu.
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji")).toDouble(), 2.0);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu")).toInt(), 2);
}

// This process needs no GUI application object: the windows belong to the started programs and are
// reached through the X session of m_programs.
QTEST_GUILESS_MAIN(tst_package)
#include "tst_package.moc"
