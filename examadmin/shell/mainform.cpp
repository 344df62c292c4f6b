/*
 * Builds the main window and decides which function windows the signed-in teacher may open. Menu
 * entries and buttons carry a window name and a right as dynamic properties; applyRights reads
 * them to enable the controls, and launch checks the same pair again before AdminWindows::open.
 * The constructor builds menus, buttons and information pane in that order, then load() runs the
 * login and applies its rights. Ending the program, from the menu, the button or the window frame,
 * goes through one replaceable handler.
 */
#include "examadmin/shell/mainform.h"

#include "common/app/frmSplash.h"
#include "common/db/Settings.h"
#include "common/util/Messages.h"
#include "examadmin/shell/AdminProgram.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/HelpViewer.h"
#include "examadmin/shell/LoginValues.h"
#include "examadmin/shell/Rights.h"
#include "examadmin/shell/WindowCatalog.h"
#include "examadmin/shell/frmLogin.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Dynamic properties that tie a control to its window and right, so applyRights can judge it again
// without a table of its own. A control without the window property is left alone there.
const char* const kWindowProperty = "examWindow";
const char* const kRightProperty = "examRight";

// The handler lives in a function-local static, created on first use. It is returned by reference
// so that setEndProgramHandler can replace it.
std::function<void()>& endProgramHandler()
{
    static std::function<void()> handler = [] { QCoreApplication::exit(0); };
    return handler;
}

QString& helpFolderOverride()
{
    static QString folder;
    return folder;
}

// One row of the button column. The captions are UTF-8 and the window names plain Latin-1, which
// is why buildButtons converts them differently.
struct ButtonDef
{
    const char* caption;
    const char* window; // nullptr: "退出"
    QString right;      // empty: always allowed
};

} // namespace

// The order of the build calls matters: buildInfoPane puts Frame1 into the central layout, so
// buildButtons must have created it by then.
mainform::mainform(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainform"));
    setWindowTitle(AdminProgram::mainCaption());
    resize(1024, 700);
    AdminWindows::setOwner(this);

    buildMenus();
    buildButtons();
    buildInfoPane();
}

mainform::~mainform()
{
    // Cleared only while this window is still the registered owner, so destroying an older main
    // window does not unregister a newer one.
    if (AdminWindows::owner() == this)
        AdminWindows::setOwner(nullptr);
}

// Creates one menu entry and records it in m_entries, where entry() and applyRights find it. An
// empty windowName makes an entry without an action, which mayLaunch then keeps disabled.
void mainform::addEntry(QMenu* menu, const char* control, const QString& caption,
                        const QString& windowName, const QString& right)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(control));
    // Set even when windowName is empty: a property holding an empty string is still valid, so
    // applyRights handles the entry and disables it instead of skipping it like the help entries.
    action->setProperty(kWindowProperty, windowName);
    action->setProperty(kRightProperty, right);
    if (!windowName.isEmpty())
        connect(action, &QAction::triggered, this,
                [this, windowName, right] { launch(windowName, right); });
    m_entries << action;
}

// The first four menus use the name of a right as their title. applyRights passes menu->title() to
// Rights::grants, so a changed title also changes which right shows the menu.
void mainform::buildMenus()
{
    QMenuBar* bar = menuBar();
    auto makeMenu = [bar](const char* control, const QString& caption) {
        QMenu* menu = bar->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(control));
        // The menu and its action in the bar are separate objects; the suffix keeps their object
        // names apart, as in "qiantaiyingye" and "qiantaiyingyeAction".
        menu->menuAction()->setObjectName(QString::fromLatin1(control) + QStringLiteral("Action"));
        return menu;
    };

    const QString bank = Rights::questionBank();
    qiantaiyingye = makeMenu("qiantaiyingye", bank);
    addEntry(qiantaiyingye, "kaotimuluguanli", QStringLiteral("录入试卷目录"),
             QStringLiteral("inputshitimulu"), bank);
    addEntry(qiantaiyingye, "chaxunkaoti", QStringLiteral("查询考题目录并录入试题"),
             QStringLiteral("chaxunshitimulu"), bank);
    addEntry(qiantaiyingye, "chaxunshiti", QStringLiteral("查询试题资料"),
             QStringLiteral("chaxuntimu"), bank);
    addEntry(qiantaiyingye, "shitibianxiesucai", QStringLiteral("试题制作素材管理"),
             QStringLiteral("sucai"), bank);
    addEntry(qiantaiyingye, "kaoshi", QStringLiteral("查询考试信息和评卷"),
             QStringLiteral("chaxunkaoshiform"), bank);
    // The one entry here whose right differs from its menu's, so a teacher can hold it without the
    // rest of the menu.
    addEntry(qiantaiyingye, "kaochangjiankong", QStringLiteral("考场监控"),
             QStringLiteral("kaoshijiankong"), Rights::examRoom());
    // Kept for its place in the menu; it has no window and is never shown.
    addEntry(qiantaiyingye, "kaoshirichenganpai", QStringLiteral("考试日程安排"), QString(), bank);
    // Hiding lasts, because applyRights changes only the enabled state of entries, not their
    // visibility.
    entry(QStringLiteral("kaoshirichenganpai"))->setVisible(false);

    const QString students = Rights::students();
    xueshengguanli = makeMenu("xueshengguanli", students);
    addEntry(xueshengguanli, "xueshengziliaoguanli", QStringLiteral("学生资料录入"),
             QStringLiteral("inputstudent"), students);
    addEntry(xueshengguanli, "xueshengzhuangkuangguangli", QStringLiteral("学生资料管理"),
             QStringLiteral("chaxunstudent"), students);
    addEntry(xueshengguanli, "daoruxuesheng", QStringLiteral("导入学生"),
             QStringLiteral("daoruxuesheng"), students);
    addEntry(xueshengguanli, "xueshengkaoshichengjiluru", QStringLiteral("学生非网上考试成绩录入"),
             QStringLiteral("inputkaoshi"), students);
    // Shown, but it has no action and cannot be chosen.
    addEntry(xueshengguanli, "dayinzhunkaozhen", QStringLiteral("打印准考证"), QString(), students);

    const QString back = Rights::backOffice();
    yingyeshezhi = makeMenu("yingyeshezhi", back);
    addEntry(yingyeshezhi, "yuangognshezhi", QStringLiteral("教师设置"),
             QStringLiteral("inputteacher"), back);
    addEntry(yingyeshezhi, "bumenfenxi", QStringLiteral("年级设置"), QStringLiteral("inputnianji"),
             back);
    addEntry(yingyeshezhi, "bancishezhi", QStringLiteral("班级设置"), QStringLiteral("inputbanji"),
             back);
    addEntry(yingyeshezhi, "shezhizhuanye", QStringLiteral("专业设置"),
             QStringLiteral("inputzhuanyeForm"), back);
    addEntry(yingyeshezhi, "shujuguanli", QStringLiteral("课程设置"), QStringLiteral("inputkebie"),
             back);

    const QString system = Rights::system();
    xitongguanli = makeMenu("xitongguanli", system);
    addEntry(xitongguanli, "quanxianguanli", QStringLiteral("权限管理"), QStringLiteral("QuanXian"),
             system);
    addEntry(xitongguanli, "xitongshezhi", QStringLiteral("系统设置"),
             QStringLiteral("xitongshezhiForm"), system);
    addEntry(xitongguanli, "beifenshujuku", QStringLiteral("备份数据库"),
             QStringLiteral("beifenshujuku"), system);
    addEntry(xitongguanli, "huifushujuku", QStringLiteral("恢复数据库"),
             QStringLiteral("huifushujuku"), system);

    // This menu is not in the list applyRights walks, so it stays visible whatever the rights are.
    bangzhuxinxi = makeMenu("bangzhuxinxi", QStringLiteral("帮助信息"));
    QAction* about = bangzhuxinxi->addAction(QStringLiteral("关于本软件系统"));
    about->setObjectName(QStringLiteral("about_sytem"));
    connect(about, &QAction::triggered, this, &mainform::about_sytem_Click);
    QAction* help = bangzhuxinxi->addAction(QStringLiteral("系统使用帮助"));
    help->setObjectName(QStringLiteral("system_help"));
    connect(help, &QAction::triggered, this, &mainform::system_help_Click);
    // Added without the window property, so entry() can find them while applyRights leaves them
    // enabled.
    m_entries << about << help;

    tuichu = bar->addAction(QStringLiteral("退出"));
    tuichu->setObjectName(QStringLiteral("tuichu"));
    connect(tuichu, &QAction::triggered, this, &mainform::endProgram);

    // Until the login has run, nothing can be chosen that needs a right.
    applyRights();
}

// Builds the column from the table below. The position in the table becomes part of the object
// name: the first button is "Command1_0" and "退出", the eighth, is "Command1_7". Inserting a row
// renumbers those after it.
void mainform::buildButtons()
{
    const QList<ButtonDef> buttons{
        {"录入试卷目录", "inputshitimulu", Rights::questionBank()},
        {"录入试题", "chaxunshitimulu", Rights::questionBank()},
        {"网上评卷", "chaxunkaoshiform", Rights::questionBank()},
        {"学生资料录入", "inputstudent", Rights::students()},
        {"学生资料管理", "chaxunstudent", Rights::students()},
        {"课程设置", "inputkebie", Rights::backOffice()},
        {"修改密码", "ChangePasswordForm", QString()},
        {"退出", nullptr, QString()},
    };

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(Frame1);
    column->setContentsMargins(10, 12, 10, 12);
    column->setSpacing(10);
    for (int i = 0; i < buttons.size(); ++i) {
        const ButtonDef& def = buttons.at(i);
        auto* button = new QPushButton(QString::fromUtf8(def.caption), Frame1);
        button->setObjectName(QStringLiteral("Command1_%1").arg(i));
        button->setMinimumHeight(44);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (def.window) {
            // The click handler runs long after the local table is gone, so it captures its own
            // copies of the name and the right.
            const QString window = QString::fromLatin1(def.window);
            const QString right = def.right;
            button->setProperty(kWindowProperty, window);
            button->setProperty(kRightProperty, right);
            connect(button, &QPushButton::clicked, this,
                    [this, window, right] { launch(window, right); });
        } else {
            connect(button, &QPushButton::clicked, this, &mainform::endProgram);
        }
        column->addWidget(button);
        Command1 << button;
    }
    column->addStretch(1);
    Frame1->setFixedWidth(170);
}

QAction* mainform::entry(const QString& controlName) const
{
    for (QAction* action : m_entries)
        if (action->objectName() == controlName)
            return action;
    return nullptr;
}

// The single rule for both enabling and opening. The window must have a factory in the catalog;
// then an empty right, as with "修改密码", is enough, while any other right needs a successful login
// whose rights grant it.
bool mainform::mayLaunch(const QString& windowName, const QString& right) const
{
    if (windowName.isEmpty() || !WindowCatalog::exists(windowName))
        return false;
    return right.isEmpty() ||
           (ProcessValues::LoginSucceeded && Rights::grants(ProcessValues::CurrentRights, right));
}

void mainform::launch(const QString& windowName, const QString& right)
{
    // Menus and buttons already follow the rights; this is the last guard.
    if (!mayLaunch(windowName, right))
        return;
    AdminWindows::open(windowName, WindowCatalog::factory(windowName));
}

// Called twice: at the end of buildMenus, when Command1 is still empty and only menus are
// affected, and from load() after the login, when the buttons get their state too.
void mainform::applyRights()
{
    // CurrentRights counts only after a successful login; until then the menus are judged with
    // empty rights.
    const QString rights = ProcessValues::LoginSucceeded ? ProcessValues::CurrentRights : QString();
    // A menu is shown for its own right and for the right of any entry in it
    // (the room monitor's own right shows "考题管理" with that entry alone).
    for (QMenu* menu : {qiantaiyingye, xueshengguanli, yingyeshezhi, xitongguanli}) {
        bool shown = Rights::grants(rights, menu->title());
        for (const QAction* action : menu->actions())
            shown = shown || Rights::grants(rights, action->property(kRightProperty).toString());
        // The action in the menu bar is what has to be hidden; the QMenu's own visibility concerns
        // only its popup.
        menu->menuAction()->setVisible(shown);
    }
    for (QAction* action : std::as_const(m_entries)) {
        // This tests whether the property exists, not whether its text is empty. Entries with an
        // empty window name pass on to mayLaunch and are disabled.
        if (!action->property(kWindowProperty).isValid())
            continue; // the help entries
        action->setEnabled(mayLaunch(action->property(kWindowProperty).toString(),
                                     action->property(kRightProperty).toString()));
    }
    for (QPushButton* button : std::as_const(Command1)) {
        if (!button->property(kWindowProperty).isValid())
            continue; // "退出"
        button->setEnabled(mayLaunch(button->property(kWindowProperty).toString(),
                                     button->property(kRightProperty).toString()));
    }
}

// The probe started here does not block. Its answer arrives through the event loop, which
// login.exec() already runs, so the pane may appear behind the dialog.
bool mainform::load()
{
    // 1. The information pane, when the settings give it an address.
    if (paneConfigured())
        probeInternet(ProbePurpose::Load);
    else
        setPaneShown(false);

    // 2. The login.
    {
        // The inner block destroys the dialog before the rest of the window is set up.
        frmLogin login(this);
        // The return value is not used; LoginSucceeded alone decides below.
        login.exec();
    }
    if (!ProcessValues::LoginSucceeded)
        return false;

    // 3.-5.
    applyRights();
    // Timer1 was started when the window was built and may have ticked during the login, so
    // counting starts afresh here.
    m_ticks = 0;
    // Set only now because the caption ends with the user name, which is known after the login.
    setWindowTitle(AdminProgram::mainCaption() + AdminProgram::modeText() +
                   ProcessValues::CurrentUserName);
    return true;
}

void mainform::endProgram()
{
    // The first pair of parentheses fetches the stored handler, the second calls it.
    endProgramHandler()();
}

void mainform::setEndProgramHandler(std::function<void()> handler)
{
    // Passing an empty function restores the default, leaving the event loop with exit code 0.
    endProgramHandler() = handler ? std::move(handler) : [] { QCoreApplication::exit(0); };
}

// Closing the main window by its frame ends the whole program, just as "退出" does, even if other
// windows are still open.
void mainform::closeEvent(QCloseEvent* event)
{
    event->accept();
    endProgram();
}

void mainform::about_sytem_Click()
{
    frmSplash about(AdminProgram::versionText(), this);
    about.exec();
}

// An override set by setHelpFolder is returned without checking that the file exists;
// system_help_Click makes that check for all cases.
QString mainform::helpIndexPath()
{
    if (!helpFolderOverride().isEmpty())
        return helpFolderOverride() + QStringLiteral("/index.html");
    // Beside the program in the build tree and a copied folder; an installed
    // copy finds it among the system's shared files.
    const QString program = QCoreApplication::applicationDirPath();
    const QString beside = program + QStringLiteral("/kaoshihelp/index.html");
    const QString installed = program + QStringLiteral("/../share/zelbrin/kaoshihelp/index.html");
    // The copy beside the program wins when it exists, and also when neither exists, so the
    // warning names that path. cleanPath removes the "..": a program in /opt/x/bin gets a path
    // under /opt/x/share.
    return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside
                                                                      : QDir::cleanPath(installed);
}

void mainform::setHelpFolder(const QString& folder)
{
    // The path is worked out anew on each call, so a change applies the next time the help is
    // opened.
    helpFolderOverride() = folder;
}

void mainform::system_help_Click()
{
    const QString path = helpIndexPath();
    // Checked first so that a missing file gives a message with the full path instead of a help
    // window without its start page.
    if (!QFileInfo::exists(path)) {
        Messages::show(QStringLiteral("找不到帮助文件：") + QDir::toNativeSeparators(path),
                       QString(), Messages::Icon::Warning);
        return;
    }
    auto* viewer =
        AdminWindows::open(QStringLiteral("HelpViewer"), [path](QWidget* parent) -> QWidget* {
            return new HelpViewer(path, parent);
        });
    Q_UNUSED(viewer);
}
