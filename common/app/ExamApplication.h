#pragma once

#include <QApplication>

class DbError;

// The application object of both programs. A database error that reaches the
// event loop is shown with the statement's table and the reason, and the
// program ends in order instead of crashing.
class ExamApplication : public QApplication
{
    Q_OBJECT

public:
    ExamApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the error and ends the process. Never returns.
    [[noreturn]] static void endOnDatabaseError(const DbError& error);
};
