#pragma once

#include <QMainWindow>

// The exam window of examdesk.
class kaoshi : public QMainWindow
{
    Q_OBJECT

public:
    explicit kaoshi(QWidget* parent = nullptr);
};
