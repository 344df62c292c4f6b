#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <functional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QTextBrowser;
class QTimer;

// The main window of examadmin: the menu bar, the quick-start buttons down
// the left edge and the information pane. Loading it runs the login; the
// menus and buttons then follow the signed-in teacher's rights.
class mainform : public QMainWindow
{
    Q_OBJECT

public:
    explicit mainform(QWidget* parent = nullptr);
    ~mainform() override;

    // Loads the window: probes the network for the information pane, runs
    // the login modally and applies its rights. False when the login did
    // not succeed: the program then ends.
    bool load();

    // The menu bar.
    QMenu* qiantaiyingye = nullptr;  // "考题管理"
    QMenu* xueshengguanli = nullptr; // "学生管理"
    QMenu* yingyeshezhi = nullptr;   // "后台管理"
    QMenu* xitongguanli = nullptr;   // "系统管理"
    QMenu* bangzhuxinxi = nullptr;   // "帮助信息"
    QAction* tuichu = nullptr;       // "退出"

    // The quick-start buttons, top to bottom.
    QFrame* Frame1 = nullptr;
    QList<QPushButton*> Command1;

    // The information pane.
    QTextBrowser* WebBrowser1 = nullptr;
    QLineEdit* MyUrl = nullptr; // hidden: the address of the page the pane shows
    QTimer* Timer1 = nullptr;

    // A menu entry by its control name, or nullptr.
    QAction* entry(const QString& controlName) const;

    // Ends the program at once: every window closes, unsaved input is lost.
    void endProgram();
    // What ending does; the program leaves its event loop. Tests record it.
    static void setEndProgramHandler(std::function<void()> handler);

    // The timer tick of the information pane.
    void Timer1_Timer();
    // The pane's page failed to load.
    void WebBrowser1_NavigateError();
    // The tick counter of Timer1.
    qint16 tickCount() const { return m_ticks; }

    // The about box: the splash window, modal.
    void about_sytem_Click();
    // The user help, in a window of its own.
    void system_help_Click();
    // The file the help window starts with.
    static QString helpIndexPath();
    // Test hook: the folder the help is read from (empty: beside the program).
    static void setHelpFolder(const QString& folder);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildButtons();
    void buildInfoPane();
    void applyRights();
    void launch(const QString& windowName, const QString& right);
    bool mayLaunch(const QString& windowName, const QString& right) const;
    void addEntry(QMenu* menu, const char* control, const QString& caption,
                  const QString& windowName, const QString& right);

    // The information pane.
    enum class ProbePurpose { Load, Tick };
    bool paneConfigured() const;
    void probeInternet(ProbePurpose purpose);
    void onProbeFinished(ProbePurpose purpose, bool reachable);
    void loadPage();
    void setPaneShown(bool shown);

    QList<QAction*> m_entries;
    QLabel* m_welcome = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_probe;
    QPointer<QNetworkReply> m_page;
    QUrl m_probeUrl;
    qint16 m_ticks = 0;
};
