// The information pane of the main window against a real HTTP server on
// 127.0.0.1: hidden and silent without an address, shown when the server
// answers, and the timer's sequence when the server comes up late. The
// timer's own firing is blocked; the tests run its ticks by calling the
// tick slot, as the timer would.
#include "LocalHttpServer.h"
#include "ShellTestSupport.h"
#include "TestDatabase.h"

#include "common/db/Settings.h"
#include "common/util/Messages.h"
#include "examadmin/shell/LoginValues.h"
#include "examadmin/shell/mainform.h"

#include <QSignalBlocker>
#include <QStringEncoder>
#include <QTextBrowser>

using namespace ShellTest;

class tst_infopane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void hiddenAndSilentWithoutAnAddress();
    void shownAtStartThenOneMoreProbeStopsTheTimer();
    void serverComingUpLateShowsThePaneAndStopsTheTimer();
    void pageThatFailsToLoadHidesThePane();
    void pageInTheCharacterSetItsServerNames();
    void withoutAProbeAddressThePageItselfIsProbed();

private:
    // A main window after its load, with the timer's own ticks blocked.
    std::unique_ptr<mainform> loaded();
    static bool paneShown(mainform& window) { return !window.WebBrowser1->isHidden(); }
    void serveDefaultPages();

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<QSignalBlocker> m_blockTimer;
};

void tst_infopane::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_server = std::make_unique<LocalHttpServer>();
    Messages::startRecording();
    mainform::setEndProgramHandler([] {});
}

void tst_infopane::cleanup()
{
    m_blockTimer.reset();
    m_server.reset();
    Messages::stopRecording();
    mainform::setEndProgramHandler({});
    m_db.reset();
}

std::unique_ptr<mainform> tst_infopane::loaded()
{
    auto window = std::make_unique<mainform>();
    m_blockTimer = std::make_unique<QSignalBlocker>(window->Timer1);
    LoginAnswer answer(QStringLiteral("aaa"), QStringLiteral("kvxrel"));
    if (!window->load())
        return nullptr;
    return window;
}

void tst_infopane::serveDefaultPages()
{
    m_server->setResponse("/probe", {204, "text/plain", QByteArray()});
    m_server->setResponse(
        "/page",
        {200, "text/html; charset=utf-8",
         QStringLiteral("<html><body><p>学校通知：明天上午考试</p></body></html>").toUtf8()});
    Settings::setValue(Settings::Key::ProbeAddress, m_server->url(QStringLiteral("/probe")));
    Settings::setValue(Settings::Key::InfoPageAddress, m_server->url(QStringLiteral("/page")));
}

void tst_infopane::hiddenAndSilentWithoutAnAddress()
{
    QVERIFY(m_server->start());
    serveDefaultPages();
    Settings::setValue(Settings::Key::InfoPageAddress, QString());

    const auto window = loaded();
    QVERIFY(window);
    QVERIFY(!paneShown(*window));
    QVERIFY(!window->Timer1->isActive());
    for (int i = 0; i < 4; ++i)
        window->Timer1_Timer();
    QTest::qWait(300);
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(!paneShown(*window));
    QVERIFY(Messages::recorded().isEmpty());
}

void tst_infopane::shownAtStartThenOneMoreProbeStopsTheTimer()
{
    QVERIFY(m_server->start());
    serveDefaultPages();
    const auto window = loaded();
    QVERIFY(window);
    QCOMPARE(window->MyUrl->text(), m_server->url(QStringLiteral("/page")));
    QVERIFY(window->MyUrl->isHidden());

    QTRY_VERIFY(
        window->WebBrowser1->toPlainText().contains(QStringLiteral("学校通知：明天上午考试")));
    QVERIFY(paneShown(*window));
    QCOMPARE(m_server->requests(),
             (QStringList{QStringLiteral("HEAD /probe"), QStringLiteral("GET /page")}));
    QVERIFY(window->Timer1->isActive());
    QCOMPARE(window->Timer1->interval(), 1000);

    // The first tick only counts.
    window->Timer1_Timer();
    QCOMPARE(window->tickCount(), qint16(1));
    QTest::qWait(200);
    QCOMPARE(m_server->requests().size(), 2);

    // The second probes, reloads the page and stops the timer for good.
    m_server->setResponse(
        "/page", {200, "text/html; charset=utf-8", QStringLiteral("<p>第二次载入</p>").toUtf8()});
    window->Timer1_Timer();
    QCOMPARE(window->tickCount(), qint16(0));
    QTRY_VERIFY(window->WebBrowser1->toPlainText().contains(QStringLiteral("第二次载入")));
    QCOMPARE(m_server->requests(),
             (QStringList{QStringLiteral("HEAD /probe"), QStringLiteral("GET /page"),
                          QStringLiteral("HEAD /probe"), QStringLiteral("GET /page")}));
    QVERIFY(!window->Timer1->isActive());
    QVERIFY(paneShown(*window));
}

void tst_infopane::serverComingUpLateShowsThePaneAndStopsTheTimer()
{
    serveDefaultPages(); // addresses set, server not yet listening
    const auto window = loaded();
    QVERIFY(window);

    // Offline at start: hidden, and the timer slows down to 10 s.
    QTRY_COMPARE(window->Timer1->interval(), 10000);
    QVERIFY(window->Timer1->isActive());
    QVERIFY(!paneShown(*window));

    // Two ticks with the server still down: one probe, still hidden.
    window->Timer1_Timer();
    window->Timer1_Timer();
    QTest::qWait(300);
    QVERIFY(!paneShown(*window));
    QVERIFY(window->Timer1->isActive());

    // The server comes up; the next tick only counts, the one after probes.
    QVERIFY(m_server->start());
    window->Timer1_Timer();
    QTest::qWait(200);
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(!paneShown(*window));

    window->Timer1_Timer();
    QTRY_VERIFY(window->WebBrowser1->toPlainText().contains(QStringLiteral("学校通知")));
    QVERIFY(paneShown(*window));
    QVERIFY(!window->Timer1->isActive());
    QCOMPARE(m_server->requests(),
             (QStringList{QStringLiteral("HEAD /probe"), QStringLiteral("GET /page")}));

    // The stopped timer sends nothing more.
    QTest::qWait(200);
    QCOMPARE(m_server->requests().size(), 2);
    QVERIFY(Messages::recorded().isEmpty());
}

void tst_infopane::pageThatFailsToLoadHidesThePane()
{
    QVERIFY(m_server->start());
    serveDefaultPages();
    m_server->setResponse("/page", {404, "text/html", "<p>missing</p>"});
    const auto window = loaded();
    QVERIFY(window);
    QTRY_COMPARE(m_server->requests().size(), 2);
    QTRY_VERIFY(!paneShown(*window));
    QVERIFY(!window->WebBrowser1->toPlainText().contains(QStringLiteral("missing")));

    // A later successful probe shows the pane again only if the page loads.
    m_server->setResponse(
        "/page", {200, "text/html; charset=utf-8", QStringLiteral("<p>恢复</p>").toUtf8()});
    window->Timer1_Timer();
    window->Timer1_Timer();
    QTRY_VERIFY(window->WebBrowser1->toPlainText().contains(QStringLiteral("恢复")));
    QVERIFY(paneShown(*window));
    QVERIFY(Messages::recorded().isEmpty());
}

void tst_infopane::pageInTheCharacterSetItsServerNames()
{
    QVERIFY(m_server->start());
    serveDefaultPages();
    QStringEncoder gbk("GBK");
    QVERIFY(gbk.isValid());
    const QByteArray body = gbk.encode(QStringLiteral("<html><body>期末考试安排</body></html>"));
    m_server->setResponse("/page", {200, "text/html; charset=GBK", body});
    const auto window = loaded();
    QVERIFY(window);
    QTRY_VERIFY(window->WebBrowser1->toPlainText().contains(QStringLiteral("期末考试安排")));

    // Without a charset in the header, the page's own meta tag decides.
    const QByteArray tagged = "<html><head><meta charset=\"GBK\"></head><body>" +
                              QByteArray(gbk.encode(QStringLiteral("补考通知"))) + "</body></html>";
    m_server->setResponse("/page", {200, "text/html", tagged});
    window->Timer1_Timer();
    window->Timer1_Timer();
    QTRY_VERIFY(window->WebBrowser1->toPlainText().contains(QStringLiteral("补考通知")));
}

void tst_infopane::withoutAProbeAddressThePageItselfIsProbed()
{
    QVERIFY(m_server->start());
    serveDefaultPages();
    Settings::setValue(Settings::Key::ProbeAddress, QString());
    const auto window = loaded();
    QVERIFY(window);
    QTRY_VERIFY(paneShown(*window) &&
                window->WebBrowser1->toPlainText().contains(QStringLiteral("学校通知")));
    QCOMPARE(m_server->requests(),
             (QStringList{QStringLiteral("HEAD /page"), QStringLiteral("GET /page")}));
}

QTEST_MAIN(tst_infopane)
#include "tst_infopane.moc"
