/*
 * Shows the attempts at a chosen paper in a table that renews itself by a timer, and lets a
 * teacher act on the selected one. refresh reads the attempts into m_shown and showRows copies
 * them into the table, where row n stands for element n. The three action buttons go through act,
 * which runs the matching function of ExamRoomActions with the user's name and the time, and then
 * refreshes. A failed read leaves the table alone and is reported in the status line.
 */
#include "examadmin/examroom/kaoshijiankong.h"

#include "common/app/ProcessValues.h"
#include "common/db/Connection.h"
#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/Recordset.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/examroom/ExamRoomActions.h"
#include "examadmin/shell/AdminWindows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The order must match the cells built in showRows, which are placed by position; the length of
// this list also sets the number of columns.
const QStringList kHeadings{
    QStringLiteral("学号"),     QStringLiteral("姓名"),     QStringLiteral("班级"),
    QStringLiteral("机器"),     QStringLiteral("开始时间"), QStringLiteral("当前题"),
    QStringLiteral("已答题数"), QStringLiteral("剩余分钟"), QStringLiteral("最后联系"),
    QStringLiteral("状态"),     QStringLiteral("总分"),
};

// An attempt without a start or a last report has an invalid time, which shows as an empty cell.
QString timeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QString();
}

// Up to 15 significant digits without trailing zeros: 40 shows as 40 and 12.5 as 12.5.
QString number(double value)
{
    return QString::number(value, 'g', 15);
}

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

kaoshijiankong::kaoshijiankong(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("kaoshijiankong"));
    setWindowTitle(QStringLiteral("考场监控"));
    AdminWindows::makeWindow(this, [this] { close(); });

    shijuan = new QComboBox(this);
    shijuan->setObjectName(QStringLiteral("shijuan"));
    shijuan->setMinimumContentsLength(24);
    banji = new QComboBox(this);
    banji->setObjectName(QStringLiteral("banji"));
    banji->setMinimumContentsLength(8);
    shuaxin = button(QStringLiteral("刷新(&R)"), "shuaxin", this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("试卷："), this));
    top->addWidget(shijuan, 1);
    top->addWidget(new QLabel(QStringLiteral("班级："), this));
    top->addWidget(banji);
    top->addWidget(shuaxin);

    liebiao = new QTableWidget(0, int(kHeadings.size()), this);
    liebiao->setObjectName(QStringLiteral("liebiao"));
    liebiao->setHorizontalHeaderLabels(kHeadings);
    liebiao->setEditTriggers(QAbstractItemView::NoEditTriggers);
    liebiao->setSelectionBehavior(QAbstractItemView::SelectRows);
    liebiao->setSelectionMode(QAbstractItemView::SingleSelection);
    liebiao->verticalHeader()->hide();
    // Rows as low as the other lists' rows, so that a room of 30 students
    // shows at once on the rooms' 1024x768 screens.
    liebiao->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    // With a fixed mode the rows keep the height set above instead of growing with their text.
    liebiao->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    liebiao->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    liebiao->horizontalHeader()->setStretchLastSection(true);

    zhuangtai = new QLabel(this);
    zhuangtai->setObjectName(QStringLiteral("zhuangtai"));
    yunxujixu = button(QStringLiteral("允许继续考试(&J)"), "yunxujixu", this);
    yanchangshijian = button(QStringLiteral("延长时间(&T)"), "yanchangshijian", this);
    jieshukaoshi = button(QStringLiteral("结束考试(&E)"), "jieshukaoshi", this);
    guanbi = button(QStringLiteral("关闭"), "guanbi", this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(liebiao, 1);
    layout->addWidget(zhuangtai);
    layout->addLayout(AdminWindows::buttonRow({yunxujixu, yanchangshijian, jieshukaoshi, guanbi}));
    setMinimumSize(760, 480);
    // As tall as the screen's room allows (the program fits it to the
    // screen it opens on): the whole room in one list.
    resize(1000, 720);

    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(refreshMilliseconds);
    connect(refreshTimer, &QTimer::timeout, this, &kaoshijiankong::refresh);
    connect(shuaxin, &QPushButton::clicked, this, &kaoshijiankong::refresh);
    connect(guanbi, &QPushButton::clicked, this, &QWidget::close);
    connect(yunxujixu, &QPushButton::clicked, this, &kaoshijiankong::allowResume);
    connect(yanchangshijian, &QPushButton::clicked, this, &kaoshijiankong::addMinutes);
    connect(jieshukaoshi, &QPushButton::clicked, this, &kaoshijiankong::endAttempt);
    connect(liebiao, &QTableWidget::currentCellChanged, this, &kaoshijiankong::updateButtons);

    // The boxes are filled before their signals are connected: the first item added changes the
    // current index and would start a refresh before the classes are there. One refresh follows
    // when both are ready, and the timer starts after it.
    fillPapers();
    fillClasses();
    connect(shijuan, &QComboBox::currentIndexChanged, this, &kaoshijiankong::refresh);
    connect(banji, &QComboBox::currentIndexChanged, this, &kaoshijiankong::refresh);
    refresh();
    refreshTimer->start();
    // Up and Down move through the room at once.
    liebiao->setFocus();
}

// Each item shows the paper's id and description but carries the id alone as its data, which is
// what refresh queries by. The id as last sort key keeps papers with equal times in a steady
// order.
void kaoshijiankong::fillPapers()
{
    // The paper sat most recently first (a paper not sat yet by its own
    // date): on the day of an exam, the one in the room.
    const RecordsetPtr papers = OpenRecordset(QStringLiteral(
        "select id, shitimiaoshu from shitimulu order by coalesce((select max(k.kaoshishijian) "
        "from kaoshichengji k where k.shitimuluid = shitimulu.id), chutishijian) desc nulls last, "
        "id desc"));
    for (int r = 0; r < papers->RecordCount(); ++r) {
        const QString id = papers->valueAt(r, 0).toString();
        shijuan->addItem(id + QStringLiteral("  ") + papers->valueAt(r, 1).toString(), id);
    }
}

void kaoshijiankong::fillClasses()
{
    // The empty data makes RoomAttempts::read leave out the class condition, and with it the
    // students who have not started.
    banji->addItem(QStringLiteral("全部班级"), QString());
    const RecordsetPtr classes =
        OpenRecordset(QStringLiteral("select banjimingcheng from banji order by banjimingcheng"));
    for (int r = 0; r < classes->RecordCount(); ++r)
        banji->addItem(classes->valueAt(r, 0).toString(), classes->valueAt(r, 0).toString());
}

// Runs on the timer, on the refresh button, on a change of paper or class, and after each action.
// With no paper to choose, the list is simply empty.
void kaoshijiankong::refresh()
{
    const QString paper = shijuan->currentData().toString();
    try {
        // Read again each time, so a change to the paper's length shows at the next refresh. A
        // missing value counts as 0 minutes.
        m_paperMinutes =
            paper.isEmpty()
                ? 0
                : Db::scalar(QStringLiteral("select kaoshishijian from shitimulu where id=?"),
                             {paper})
                      .toDouble();
        m_shown = paper.isEmpty() ? QList<RoomAttempts::Attempt>()
                                  : RoomAttempts::read(paper, banji->currentData().toString(),
                                                       m_paperMinutes, Clock::GetServerTime());
    } catch (const DbError& e) {
        // The list stays as it was; the next refresh tries again, on a new
        // session when the server ended this one (a restart in the middle
        // of an exam).
        if (e.kind() == DbError::Kind::ConnectionLost)
            Db::Connection::of(Db::SharedConnection()).reconnect();
        // This text stays until a later refresh succeeds, when showRows writes the counts over it.
        zhuangtai->setText(QStringLiteral("无法读取考场情况：") + e.message());
        return;
    }
    showRows();
}

void kaoshijiankong::showRows()
{
    // The list is filled in place: the chosen attempt and the scroll
    // position stay where the teacher left them.
    const RoomAttempts::Attempt* before = chosen();
    const QString keep = before ? before->studentId : QString();
    const int scroll = liebiao->verticalScrollBar()->value();
    // Changing the rows and the selection would call updateButtons in the middle of the filling.
    // The blocker lasts to the end of the method, which is why updateButtons is called there by
    // hand.
    const QSignalBlocker blocker(liebiao);
    // Rows that are cut off lose their items; rows that are added have none yet, hence the test
    // for null below.
    liebiao->setRowCount(int(m_shown.size()));
    QMap<RoomAttempts::State, int> counts;
    int keepRow = -1;
    for (int r = 0; r < m_shown.size(); ++r) {
        const RoomAttempts::Attempt& a = m_shown.at(r);
        ++counts[a.state];
        // Wider than State::Running: silent, timed-out and resumable attempts count too, as they
        // are started and not handed in. Position, minutes left and last report are shown only for
        // these.
        const bool running = !a.attemptId.isEmpty() && a.state != RoomAttempts::State::HandedIn;
        // Minutes past the end are shown as 0, so -3 left reads 0. With 12.5 left and 10 added the
        // cell reads 12.5（加10）. An answered count of -1 means unknown and stays blank, while 0 is
        // shown.
        const QStringList cells{
            a.studentId,
            a.name,
            a.banji,
            a.machine,
            timeText(a.started),
            a.position > 0 && running ? QString::number(a.position) : QString(),
            a.answered < 0 ? QString() : QString::number(a.answered),
            running
                ? number(qMax(0.0, a.minutesLeft)) +
                      (a.extraMinutes > 0 ? QStringLiteral("（加%1）").arg(number(a.extraMinutes))
                                          : QString())
                : QString(),
            running ? timeText(a.lastHeard) : QString(),
            RoomAttempts::stateText(a.state),
            a.total.isValid() ? number(a.total.toDouble()) : QString(),
        };
        for (int c = 0; c < cells.size(); ++c) {
            // Items are reused, so a refresh only changes their text.
            QTableWidgetItem* item = liebiao->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                liebiao->setItem(r, c, item);
            }
            item->setText(cells.at(c));
        }
        if (a.studentId == keep)
            keepRow = r;
    }
    if (keepRow >= 0)
        liebiao->selectRow(keepRow);
    else
        liebiao->setCurrentCell(-1, -1);
    // Comes after the selection, because selecting a row can itself scroll the table.
    liebiao->verticalScrollBar()->setValue(scroll);
    using S = RoomAttempts::State;
    // A state that does not occur gives 0 from value. Each attempt has exactly one of the six
    // states, so the six counts add up to the total.
    zhuangtai->setText(QStringLiteral("共%1人：考试中%2，无响应%3，时间已到%4，可继续%5，"
                                      "已交卷%6，未开始%7。")
                           .arg(m_shown.size())
                           .arg(counts.value(S::Running))
                           .arg(counts.value(S::Silent))
                           .arg(counts.value(S::TimeUp))
                           .arg(counts.value(S::Resumable))
                           .arg(counts.value(S::HandedIn))
                           .arg(counts.value(S::NotStarted)));
    updateButtons();
}

// Gives null when no row is selected. The pointer leads into m_shown and is good only until the
// next refresh replaces that list, so copy what is needed before opening a dialog or refreshing.
const RoomAttempts::Attempt* kaoshijiankong::chosen() const
{
    const int row = liebiao->currentRow();
    return row >= 0 && row < m_shown.size() ? &m_shown.at(row) : nullptr;
}

// A student who has not started has no attempt to act on, and a finished attempt is closed to all
// three actions. An attempt that already has its permission can still get more time or be ended.
// The buttons show the state at the last refresh; the action itself checks again in its
// transaction.
void kaoshijiankong::updateButtons()
{
    const RoomAttempts::Attempt* a = chosen();
    using S = RoomAttempts::State;
    const bool open = a && !a->attemptId.isEmpty() && a->state != S::HandedIn;
    yunxujixu->setEnabled(open && a->state != S::Resumable);
    yanchangshijian->setEnabled(open);
    jieshukaoshi->setEnabled(open);
}

// Shared path of the three actions. An action that gives false found the attempt no longer
// running, and the text in handedIn is shown; a database error shows its own message.
void kaoshijiankong::act(
    const std::function<bool(const QString&, const QString&, const QDateTime&)>& action,
    const QString& handedIn)
{
    const RoomAttempts::Attempt* a = chosen();
    if (!a)
        return;
    // The list may refresh while a question is open: the attempt is kept
    // by its id.
    const QString id = a->attemptId;
    try {
        if (!action(id, ProcessValues::CurrentUserName, Clock::GetServerTime()))
            Messages::show(handedIn);
    } catch (const DbError& e) {
        Messages::show(e.message());
    }
    // Done after a refusal or an error as well, so the table catches up with what the database now
    // holds.
    refresh();
}

QString kaoshijiankong::who() const
{
    const RoomAttempts::Attempt* a = chosen();
    return a ? QStringLiteral("%1（%2）").arg(a->name, a->studentId) : QString();
}

void kaoshijiankong::allowResume()
{
    // Testing the selection first avoids a question with an empty name, which is what who gives
    // when nothing is selected.
    if (!chosen() ||
        !Messages::ask(QStringLiteral("允许%1继续考试吗？学生可以在任何一台考试机上用同样的学号"
                                      "和试卷号再次登录，回到原来的答卷。")
                           .arg(who())))
        return;
    act(ExamRoomActions::allowResume, QStringLiteral("这份答卷已经交卷，不能再继续考试。"));
}

void kaoshijiankong::addMinutes()
{
    if (!chosen())
        return;
    bool ok = false;
    // Offers 10 and accepts whole minutes from 1 to 600, so the test for a positive number in
    // ExamRoomActions::addMinutes holds for whatever is entered. Cancelling leaves ok false and
    // nothing is done.
    const int minutes =
        QInputDialog::getInt(this, QStringLiteral("延长时间"),
                             QStringLiteral("给%1延长多少分钟？").arg(who()), 10, 1, 600, 1, &ok);
    if (!ok)
        return;
    act(
        [minutes](const QString& id, const QString& teacher, const QDateTime& now) {
            return ExamRoomActions::addMinutes(id, minutes, teacher, now);
        },
        QStringLiteral("这份答卷已经交卷，不能再延长时间。"));
}

void kaoshijiankong::endAttempt()
{
    if (!chosen() || !Messages::ask(QStringLiteral("结束%1的考试吗？按已经保存的答案交卷并评分，"
                                                   "学生不能再答题。")
                                        .arg(who())))
        return;
    // The total is reduced to whether there is one: a score of 0 still counts as ended, and an
    // optional does not turn into bool by itself.
    act(
        [](const QString& id, const QString& teacher, const QDateTime& now) {
            return ExamRoomActions::endAttempt(id, teacher, now).has_value();
        },
        QStringLiteral("这份答卷已经交卷。"));
}
