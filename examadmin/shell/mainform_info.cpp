// The information pane of the main window: a page from the school's web
// server, shown when the server can be reached. Both addresses are settings;
// without a page address the pane stays hidden and nothing is sent.
#include "examadmin/shell/mainform.h"

#include "common/db/Settings.h"
#include "examadmin/shell/AdminProgram.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Timer1_Timer probes on every second tick, so 1000 ms gives a probe about every 2 seconds, and
// the offline interval of 10000 ms about every 20.
constexpr int kTickMs = 1000;
constexpr int kOfflineTickMs = 10000;
constexpr int kRequestTimeoutMs = 8000;

// A request that always goes to the server: no cached answer, nothing
// written to the cache.
QNetworkRequest freshRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Zelbrin-examadmin/3.5"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Connection", "keep-alive");
    // A stalled request is aborted after 8 seconds and still emits finished(). Without this a
    // silent server would keep m_probe set, and probeInternet would send no further probe.
    request.setTransferTimeout(kRequestTimeoutMs);
    return request;
}

// The page's text in the character set its server or its own meta tag names.
QString decodePage(QNetworkReply* reply, const QByteArray& body)
{
    // The Content-Type header is tried first, then the page's own declaration, then UTF-8.
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const int at = type.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        // The 8 skips "charset=". From text/html; charset="gb2312"; x=1 the steps leave gb2312:
        // cut at the next semicolon, trim, drop the quotes.
        const QString charset =
            type.mid(at + 8).section(QLatin1Char(';'), 0, 0).trimmed().remove(QLatin1Char('"'));
        QStringDecoder decoder(charset.toLatin1().constData());
        // A character set the decoder does not support is no error here; the page's own
        // declaration gets its turn.
        if (decoder.isValid())
            return decoder.decode(body);
    }
    QStringDecoder decoder = QStringDecoder::decoderForHtml(body);
    if (decoder.isValid())
        return decoder.decode(body);
    return QString::fromUtf8(body);
}

} // namespace

// The browser and the welcome label share the space right of the buttons, and setPaneShown shows
// exactly one of them. Frame1 must already exist.
void mainform::buildInfoPane()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralArea"));
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(8, 8, 8, 8);
    row->addWidget(Frame1);

    auto* right = new QVBoxLayout;
    WebBrowser1 = new QTextBrowser(central);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // Without this the browser would follow links inside the pane; the handler below gives them to
    // the desktop instead.
    WebBrowser1->setOpenLinks(false);
    connect(WebBrowser1, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // Relative links need the page's address: with a base path of /info/index.html, a.html
        // becomes /info/a.html.
        QDesktopServices::openUrl(WebBrowser1->document()->baseUrl().resolved(link));
    });
    m_welcome = new QLabel(central);
    m_welcome->setObjectName(QStringLiteral("welcome"));
    m_welcome->setAlignment(Qt::AlignCenter);
    QString welcome = QStringLiteral("<p style='font-size:22pt; font-weight:bold;'>") +
                      AdminProgram::mainCaption() + QStringLiteral("</p>");
    // Escaped because the label shows rich text; a "<" or "&" in the name would otherwise be read
    // as markup.
    const QString school = Settings::schoolName().toHtmlEscaped();
    if (!school.isEmpty())
        welcome += QStringLiteral("<p style='font-size:14pt;'>") + school + QStringLiteral("</p>");
    m_welcome->setText(welcome);
    right->addWidget(WebBrowser1, 1);
    right->addWidget(m_welcome, 1);
    row->addLayout(right, 1);

    MyUrl = new QLineEdit(Settings::infoPageAddress().trimmed(), central);
    MyUrl->setObjectName(QStringLiteral("MyUrl"));
    MyUrl->hide();
    setCentralWidget(central);

    const QString probe = Settings::probeAddress().trimmed();
    // Without a probe address of its own, the page's address is probed.
    m_probeUrl = QUrl(probe.isEmpty() ? MyUrl->text() : probe);

    m_network = new QNetworkAccessManager(this);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &mainform::Timer1_Timer);
    setPaneShown(false);
    if (paneConfigured())
        Timer1->start(kTickMs);
}

// A page address alone is not enough: an invalid probe address also keeps the pane off and the
// timer stopped.
bool mainform::paneConfigured() const
{
    return !MyUrl->text().isEmpty() && QUrl(MyUrl->text()).isValid() && m_probeUrl.isValid();
}

void mainform::setPaneShown(bool shown)
{
    WebBrowser1->setVisible(shown);
    m_welcome->setVisible(!shown);
}

void mainform::probeInternet(ProbePurpose purpose)
{
    if (!paneConfigured())
        return; // no address: nothing is ever sent
    // The QPointer becomes null once the finished reply is deleted. A tick that arrives during the
    // Load probe is dropped, so the Load rules apply to that answer.
    if (m_probe)
        return; // one probe at a time; the running one decides
    m_probe = m_network->head(freshRequest(m_probeUrl));
    QNetworkReply* reply = m_probe;
    connect(reply, &QNetworkReply::finished, this, [this, reply, purpose] {
        // Reachable means the server answered, whatever the answer was.
        const bool reachable = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        // Deletion is deferred because this runs inside the reply's own signal.
        reply->deleteLater();
        onProbeFinished(purpose, reachable);
    });
}

// A failed Load probe slows the timer. A successful one leaves it running, so the next successful
// Tick probe loads the page again and then stops the timer.
void mainform::onProbeFinished(ProbePurpose purpose, bool reachable)
{
    if (purpose == ProbePurpose::Load) {
        if (reachable) {
            loadPage();
            setPaneShown(true);
        } else {
            setPaneShown(false);
            if (Timer1->isActive())
                Timer1->setInterval(kOfflineTickMs);
        }
        return;
    }
    if (reachable) {
        setPaneShown(true);
        loadPage();
        Timer1->stop();
    } else {
        setPaneShown(false);
    }
}

void mainform::Timer1_Timer()
{
    ++m_ticks;
    if (m_ticks <= 1)
        return;
    m_ticks = 0;
    probeInternet(ProbePurpose::Tick);
}

// Fetches the page without blocking; a failed load hides the pane again, even though the probe had
// found the server reachable.
void mainform::loadPage()
{
    if (m_page) {
        // A newer load replaces the running one.
        m_page->disconnect(this);
        // abort() emits finished(), so the disconnect must come first, or the old handler would
        // report an error and hide the pane. That handler no longer runs, so the reply is deleted
        // here.
        m_page->abort();
        m_page->deleteLater();
    }
    const QUrl url(MyUrl->text());
    m_page = m_network->get(freshRequest(url));
    QNetworkReply* reply = m_page;
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        // An HTTP error status such as 404 ends up here too, although the probe counts any status
        // as reachable.
        if (reply->error() != QNetworkReply::NoError) {
            WebBrowser1_NavigateError();
            return;
        }
        WebBrowser1->document()->setBaseUrl(url);
        WebBrowser1->setHtml(decodePage(reply, reply->readAll()));
    });
}

void mainform::WebBrowser1_NavigateError()
{
    setPaneShown(false);
}
