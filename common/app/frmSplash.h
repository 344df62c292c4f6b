#pragma once

#include <QDialog>

class QLabel;

// The splash window: the product title and the program's version. It closes
// itself when clicked, when a mouse button is pressed over it, or when a key
// is pressed while it has the focus. examadmin also shows it modally as its
// about box.
class frmSplash : public QDialog
{
    Q_OBJECT

public:
    explicit frmSplash(const QString& versionText, QWidget* parent = nullptr);

    static QString productTitle();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_version = nullptr;
};
