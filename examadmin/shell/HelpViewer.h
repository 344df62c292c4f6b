#pragma once

#include <QWidget>

class QPushButton;
class QTextBrowser;

// The user help: the HTML pages beside the program, with back, forward and
// the table of contents. Owned by the main window.
class HelpViewer : public QWidget
{
    Q_OBJECT

public:
    HelpViewer(const QString& indexPath, QWidget* parent = nullptr);

    QTextBrowser* browser = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* forwardButton = nullptr;
    QPushButton* homeButton = nullptr;
};
