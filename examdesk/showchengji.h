#pragma once

#include <QDialog>

class QLabel;
class QTimer;

// The result of the hand-in: one line with the automatic score. It closes
// itself 5000 ms after it opens, and the exam program ends with it.
class showchengji : public QDialog
{
    Q_OBJECT

public:
    explicit showchengji(const QString& text, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QTimer* closeTimer = nullptr;
};
