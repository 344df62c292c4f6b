/*
 * Lays out a frameless window with the title centred above the version and turns a mouse or key
 * press into a close. Whether that close also destroys the window depends on the attributes its
 * owner set, so a pointer kept while events run must be able to go null.
 */
#include "common/app/frmSplash.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

frmSplash::frmSplash(const QString& versionText, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(productTitle());
    // Lets the dialog itself take the keyboard, so that key presses reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // The selector frmSplash matches the class name that Q_OBJECT supplies, not the object name
    // set above.
    setStyleSheet(QStringLiteral("frmSplash { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                 "stop:0 #1d4f91, stop:1 #0e2a52); border: 1px solid #0a1e3a; }"
                                 "QLabel { color: white; }"));

    m_title = new QLabel(productTitle(), this);
    m_title->setObjectName(QStringLiteral("lblProductName"));
    QFont titleFont = m_title->font();
    titleFont.setPointSize(20);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);

    m_version = new QLabel(versionText, this);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    QFont versionFont = m_version->font();
    versionFont.setPointSize(12);
    m_version->setFont(versionFont);
    m_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 48, 36, 24);
    layout->addStretch(1);
    layout->addWidget(m_title);
    layout->addStretch(1);
    layout->addWidget(m_version);
    setMinimumSize(560, 300);
}

QString frmSplash::productTitle()
{
    return QStringLiteral("Zelbrin考试及学生档案     管理系统");
}

void frmSplash::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    close();
}

void frmSplash::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    close();
}
