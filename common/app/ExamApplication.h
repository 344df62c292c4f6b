#pragma once

#include <QApplication>

class DbError;

// The application object of both programs. A database error that reaches the
// event loop (a busy file, a row changed elsewhere, a refused key) is shown
// with the statement's table and the reason. In the management program the
// window stays open as it was, with whatever the user typed, and the step
// that failed is rolled back; the exam client, where an exam cannot go on
// safely, ends in order instead.
class ExamApplication : public QApplication
{
    Q_OBJECT

public:
    ExamApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // True (the default): a database error ends the program.
    void setDatabaseErrorsEndProgram(bool end) { m_databaseErrorsEnd = end; }
    bool databaseErrorsEndProgram() const { return m_databaseErrorsEnd; }

    // Shows the error and leaves the program running.
    static void reportDatabaseError(const DbError& error);

    // Shows the error and ends the process. Never returns.
    [[noreturn]] static void endOnDatabaseError(const DbError& error);

private:
    bool m_databaseErrorsEnd = true;
};
