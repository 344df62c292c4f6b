#pragma once

// Helpers of the shell tests: teacher rows, and answering the login window
// that the main window opens modally while it loads.
#include "common/db/Database.h"
#include "common/ui/DataGrid.h"
#include "common/util/NewId.h"
#include "common/util/PasswordHash.h"
#include "examadmin/shell/frmLogin.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace ShellTest {

// The rights of a new database's first account: every area, the room
// monitor's own right last.
inline QString firstAccountRights()
{
    return QStringLiteral("/考题管理/学生管理/员工设置/后台管理/系统管理/考场监控");
}

// Adds an account with the password stored as the program stores it. A null
// rights value leaves qx Null.
// Accounts are listed by id; the ids given here follow the order the test adds
// the accounts in, after the first account of the database, so that which
// account a window shows first never depends on the random part of an id.
inline QString addTeacher(const QString& loginName, const QString& password, const QString& name,
                          const QVariant& rights = QVariant(), const QString& storedPw = QString())
{
    static int added = 0;
    const QString id = QStringLiteral("9%1").arg(++added, 17, 10, QLatin1Char('0'));
    Db::exec(
        QStringLiteral(
            "insert into teacher (id, loginname, pw, chineseName, xingbie, jiaoshizhenghao, qx) "
            "values (?, ?, ?, ?, ?, ?, ?)"),
        {id, loginName, storedPw.isEmpty() ? PasswordHash::hash(password) : storedPw, name,
         QString(), QString(), rights});
    return id;
}

inline QVariant teacherValue(const QString& loginName, const QString& column)
{
    return Db::scalar(QStringLiteral("select ") + column +
                          QStringLiteral(" from teacher where loginname = ?"),
                      {loginName});
}

inline int rowCount(const QString& table)
{
    return Db::scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

// The grid row whose column holds the value, or -1.
inline int gridRowOf(DataGrid* grid, const QString& column, const QVariant& value)
{
    const RecordsetPtr rs = grid->recordset();
    const int c = rs->columnIndex(column);
    for (int row = 0; row < rs->RecordCount(); ++row)
        if (rs->valueAt(row, c) == value)
            return row;
    return -1;
}

// Clicks a cell of the grid as the user would (the grid must be shown).
inline void clickGridCell(DataGrid* grid, int row, int column = 0)
{
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(index).center());
}

// The texts of one grid column, top to bottom.
inline QStringList gridColumnTexts(DataGrid* grid, int column)
{
    QStringList out;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        out << grid->model()->index(row, column).data().toString();
    return out;
}

inline QStringList gridHeadings(DataGrid* grid)
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Waits (in the modal loop that is about to start) for the login window,
// then types the name and the password and clicks "确定", or clicks "取消".
// Returns the window's address as seen, for the caller's checks.
class LoginAnswer : public QObject
{
public:
    LoginAnswer(const QString& name, const QString& password, bool cancel = false)
        : m_name(name), m_password(password), m_cancel(cancel)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tryAnswer(); });
        m_timer.start();
    }

    bool answered() const { return m_answered; }
    QString prefilledName() const { return m_prefilledName; }
    QString prefilledPassword() const { return m_prefilledPassword; }

private:
    void tryAnswer()
    {
        auto* login = qobject_cast<frmLogin*>(QApplication::activeModalWidget());
        if (!login)
            return;
        m_timer.stop();
        QPointer<frmLogin> alive(login);
        QTimer::singleShot(0, this, [this, alive] {
            if (alive)
                answer(alive);
        });
    }

    void answer(frmLogin* login)
    {
        m_answered = true;
        m_prefilledName = login->loginname->text();
        m_prefilledPassword = login->pw->text();
        if (m_cancel) {
            QTest::mouseClick(login->Command2, Qt::LeftButton);
            return;
        }
        login->loginname->setText(m_name);
        login->pw->setText(m_password);
        QTest::mouseClick(login->Command1, Qt::LeftButton);
        // A refused login leaves the window open; give up rather than hang.
        if (login->isVisible())
            QTest::mouseClick(login->Command2, Qt::LeftButton);
    }

    QTimer m_timer;
    QString m_name;
    QString m_password;
    bool m_cancel;
    bool m_answered = false;
    QString m_prefilledName;
    QString m_prefilledPassword;
};

// Runs the action once a visible top-level window of that class appears
// (in a modal loop that is about to start), polling every few milliseconds.
template <class Window> void whenShown(QObject* context, std::function<void(Window*)> action)
{
    auto* timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, action] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(w); window && window->isVisible()) {
                timer->stop();
                timer->deleteLater();
                // Acting from a later turn of the loop makes sure the modal
                // loop runs, so that closing the window ends it.
                QPointer<Window> alive(window);
                QTimer::singleShot(0, window, [alive, action] {
                    if (alive)
                        action(alive);
                });
                return;
            }
    });
    timer->start();
}

} // namespace ShellTest
