/*
 * Measures real windows on a simulated 1024x768 screen. The main function describes that screen in
 * a file, points Qt's offscreen platform at it, and then creates the application and hands over to
 * QtTest. One test goes through a table of window factories and gathers each misfit into a single
 * list, which it judges at the end; the other fills fields of the exam window and checks what
 * stays visible. Each test runs between init and cleanup, which share the database member.
 */
#include "TestDatabase.h"

#include "common/app/ExamApplication.h"
#include "common/ui/ReportEngine.h"
#include "common/ui/ReportPreview.h"
#include "common/ui/WindowsFitScreen.h"
#include "common/util/Messages.h"
#include "examadmin/grading/pingjuan.h"
#include "examadmin/grading/shijuanfenxi.h"
#include "examadmin/questionbank/chaxuntimubingtianjia.h"
#include "examadmin/questionbank/inputshiti.h"
#include "examadmin/shell/HelpViewer.h"
#include "examadmin/shell/WindowCatalog.h"
#include "examadmin/shell/frmLogin.h"
#include "examadmin/shell/mainform.h"
#include "examdesk/beginkaoshiForm.h"
#include "examdesk/kaoshi.h"
#include "examdesk/showchengji.h"

#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

// Every window of both programs on the exam rooms' screens, 1024x768: it
// can be made as small as 1024x700 (a title bar and a panel take the rest)
// and opens within the screen's free room, frame and title bar included,
// so that its buttons and its title bar's buttons can be reached.
class tst_windowsfit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyWindowOpensWithinTheScreen();
    void examWindowShowsWholeNumbersAndTheStartOfTexts();

private:
    // Held only from init to cleanup, so no database object is carried over from one test to the
    // next.
    std::unique_ptr<TestDatabase> m_db;
};

void tst_windowsfit::init()
{
    m_db = std::make_unique<TestDatabase>();
    Messages::startRecording();
}

void tst_windowsfit::cleanup()
{
    // QtTest calls this even after a failed check, so recording ends and the database is released
    // in either case.
    Messages::stopRecording();
    m_db.reset();
}

void tst_windowsfit::everyWindowOpensWithinTheScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // The measurements below mean nothing on a screen of another size, so the test stops here if
    // the platform did not take up the configured one.
    QCOMPARE(screen->geometry().size(), QSize(1024, 768));
    const QRect area = screen->availableGeometry();

    // The factories below capture these three objects by reference, so they are declared ahead of
    // the map and outlive every window built from it.
    QLineEdit paixu;
    QLineEdit paper;
    ReportEngine report;
    QMap<QString, std::function<QWidget*()>> windows;
    // The name is captured by value because the factory runs long after this loop's reference is
    // gone. Inserting a key that is already present replaces its factory, so a window is measured
    // once per name.
    for (const QString& name : WindowCatalog::names())
        windows.insert(name, [name] { return WindowCatalog::factory(name)(nullptr); });
    windows.insert(QStringLiteral("frmLogin"), [] { return new frmLogin; });
    windows.insert(QStringLiteral("mainform"), [] { return new mainform; });
    windows.insert(QStringLiteral("inputshiti"), [] { return new inputshiti; });
    windows.insert(QStringLiteral("pingjuan"), [] { return new pingjuan; });
    windows.insert(QStringLiteral("shijuanfenxi"), [] { return new shijuanfenxi; });
    windows.insert(QStringLiteral("chaxuntimubingtianjia"),
                   [&] { return new chaxuntimubingtianjia(&paixu, &paper); });
    windows.insert(QStringLiteral("HelpViewer"),
                   [] { return new HelpViewer(QStringLiteral(HELP_SOURCE_DIR "/index.html")); });
    windows.insert(QStringLiteral("ReportPreview"),
                   [&] { return new ReportPreview(report, nullptr, nullptr); });
    windows.insert(QStringLiteral("beginkaoshiForm"), [] { return new beginkaoshiForm; });
    windows.insert(QStringLiteral("kaoshi"), [] { return new kaoshi; });
    windows.insert(QStringLiteral("showchengji"),
                   [] { return new showchengji(QStringLiteral("你的成绩是：90分")); });
    // The largest windows of the programs are among them.
    for (const char* name : {"inputshiti", "pingjuan", "inputstudent", "chaxunstudent",
                             "chaxunkaoshiform", "inputshitimulu", "ReportPreview", "kaoshi"})
        QVERIFY2(windows.contains(QString::fromLatin1(name)), name);

    QStringList faults;
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        // Created only now and deleted at the end of the round, so the table's windows are never
        // open side by side.
        std::unique_ptr<QWidget> window(it.value()());
        window->show();
        // Delivers the events that showing the window has queued, so that size and position are
        // read after they have taken effect.
        QCoreApplication::processEvents();
        // Takes the larger value in each direction, as an explicit minimum can exceed the
        // layout's. A hint of 900x720 with a minimum of 1000x600 gives 1000x720, which fails on
        // its height.
        const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        const QByteArray needs = name + " needs " + QByteArray::number(least.width()) + "x" +
                                 QByteArray::number(least.height());
        if (least.width() > 1024 || least.height() > 700)
            faults << QString::fromUtf8(needs);
        // Its size leaves room for the window manager's frame; where it
        // goes, the screen holds it.
        const QRect placed(window->pos(), window->size());
        const QSize room = WindowsFitScreen::roomOn(screen);
        const QByteArray opens = name + " opens at " + QByteArray::number(placed.x()) + "," +
                                 QByteArray::number(placed.y()) + " " +
                                 QByteArray::number(placed.width()) + "x" +
                                 QByteArray::number(placed.height());
        // Size and place are separate conditions. In an area of 768 rows starting at 0, a window
        // 668 high at y 100 ends on row 767 and is contained; one row more and it is not.
        if (placed.width() > room.width() || placed.height() > room.height() ||
            !area.contains(placed))
            faults << QString::fromUtf8(opens);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    // A report's preview takes the screen's height.
    ReportPreview preview(report, nullptr, nullptr);
    // This preview is never shown, so its height must already be set when the constructor returns.
    QCOMPARE(preview.height(), WindowsFitScreen::roomOn(screen).height());
}

void tst_windowsfit::examWindowShowsWholeNumbersAndTheStartOfTexts()
{
    kaoshi window;
    window.showMaximized();
    QCoreApplication::processEvents();
    const QString paperNumber = QStringLiteral("202612141030001234");
    for (QLineEdit* field : {window.shitimuluid, window.kaoshiID}) {
        field->setText(paperNumber);
        const int needed = field->fontMetrics().horizontalAdvance(paperNumber);
        // Strictly wider than the 18 digits, because the field's border and margins also take part
        // of its width.
        QVERIFY2(field->width() > needed, qPrintable(field->objectName()));
    }
    // A long description shows its beginning, as a reader starts there.
    window.shitimiaoshu->setText(QStringLiteral("二〇二六学年第一学期期末考试") +
                                 QString(60, QChar(0x9898)) + QStringLiteral("结尾"));
    // QLineEdit's setText leaves the cursor at the end, here 14 + 60 + 2 = 76, and the field
    // scrolls to it. Position 0 therefore shows that the window moved it back.
    QCOMPARE(window.shitimiaoshu->cursorPosition(), 0);
}

int main(int argc, char** argv)
{
    // A screen of the exam rooms' size for the offscreen platform.
    QTemporaryDir folder;
    // The folder is declared before the application object and so is removed after it, which keeps
    // the file in place while the platform may read it.
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(R"({"screens":[{"name":"room","x":0,"y":0,"width":1024,"height":768,)"
               R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    file.close();
    // Qt reads this variable while the application object is constructed, so it must be set, and
    // the file closed, before that.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    ExamApplication app(argc, argv);
    app.setDatabaseErrorsEndProgram(false);
    WindowsFitScreen::install(&app);
    tst_windowsfit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowsfit.moc"
