#pragma once

#include <QMainWindow>

// The main window of examadmin.
class mainform : public QMainWindow
{
    Q_OBJECT

public:
    explicit mainform(QWidget* parent = nullptr);
};
