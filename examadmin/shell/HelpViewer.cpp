/*
 * Shows local HTML pages in a text browser with buttons for moving through them. The browser keeps
 * the history itself, and its signals set the enabled state of the back and forward buttons and
 * the window title. Those connections are made before the first page is loaded, so that page
 * updates the title in the same way as later ones.
 */
#include "examadmin/shell/HelpViewer.h"

#include "examadmin/shell/AdminWindows.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpViewer::HelpViewer(const QString& indexPath, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("系统使用帮助"));
    AdminWindows::makeWindow(this, [this] { close(); });

    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("browser"));
    // Pages of the help open here; addresses on the web go to the desktop's browser.
    browser->setOpenLinks(true);
    browser->setOpenExternalLinks(true);

    backButton = new QPushButton(QStringLiteral("后退"), this);
    backButton->setObjectName(QStringLiteral("backButton"));
    forwardButton = new QPushButton(QStringLiteral("前进"), this);
    forwardButton->setObjectName(QStringLiteral("forwardButton"));
    homeButton = new QPushButton(QStringLiteral("目录"), this);
    homeButton->setObjectName(QStringLiteral("homeButton"));
    // No page has been visited yet; backwardAvailable and forwardAvailable switch these on once
    // there is somewhere to go.
    backButton->setEnabled(false);
    forwardButton->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(homeButton);
    buttons->addWidget(backButton);
    buttons->addWidget(forwardButton);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser, 1);

    connect(backButton, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(forwardButton, &QPushButton::clicked, browser, &QTextBrowser::forward);
    // home() returns to the first page of the browser's history, which is the indexPath page
    // loaded below.
    connect(homeButton, &QPushButton::clicked, browser, &QTextBrowser::home);
    connect(browser, &QTextBrowser::backwardAvailable, backButton, &QPushButton::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forwardButton, &QPushButton::setEnabled);
    connect(browser, &QTextBrowser::sourceChanged, this, [this] {
        // A page titled "X" gives "系统使用帮助 - X"; one without a title leaves the bare caption.
        const QString title = browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("系统使用帮助")
                                       : QStringLiteral("系统使用帮助 - ") + title);
    });

    browser->setSource(QUrl::fromLocalFile(indexPath));
    resize(860, 640);
}
