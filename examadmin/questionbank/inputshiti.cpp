/*
 * Carries a question between the paper's rows and the editor's widgets: MyShowData fills the
 * widgets from the current row, and content() gathers them again for MyOperateData to store. Three
 * pieces of state tie the handlers together: m_rows holds the paper and its current row, m_changed
 * decides whether leaving a question saves it first, and m_offered keeps a mark per choice that no
 * widget here displays. While MyShowData fills the fields, m_showing makes the rule handlers
 * return at once. Moving on and adding a question both stop when the save is refused, so the
 * author's input stays on screen.
 */
#include "examadmin/questionbank/inputshiti.h"

#include "common/app/MsgForm.h"
#include "common/app/ProcessValues.h"
#include "common/db/DbError.h"
#include "common/db/IncomingFile.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/MediaPlayer.h"
#include "common/ui/RichTextField.h"
#include "common/ui/SoundControls.h"
#include "common/ui/UnsavedChanges.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "common/util/NumberText.h"
#include "examadmin/questionbank/QuestionRules.h"
#include "examadmin/questionbank/RichTextBar.h"
#include "examadmin/questionbank/chaxuntimubingtianjia.h"
#include "examadmin/shell/AdminWindows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QString number(double value)
{
    return QuestionRules::numberText(value);
}

// Scores and positions are kept as text in line edits; handlers and content() read them through
// here so that both get the same number from the same text.
double numberIn(const QLineEdit* field)
{
    return NumberText::read(field->text());
}

// Puts values into fields without running the author's rules.
class Showing
{
public:
    // Remembers the flag's earlier value instead of assuming false, so a guard made inside another
    // one leaves the flag true when it ends. Being a destructor's work, the reset also happens on
    // an early return, such as the deleted-question path in MyShowData.
    explicit Showing(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Showing() { m_flag = m_was; }

private:
    bool& m_flag;
    bool m_was;
};

} // namespace

inputshiti::inputshiti(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inputshiti"));
    setWindowTitle(QStringLiteral("输入试题"));
    AdminWindows::makeWindow(this, [this] { close(); });
    // Creates the widgets, whose pointers are null until now; the defaults and connections below
    // depend on it.
    buildLayout();

    {
        Showing quiet(m_showing);
        shitileixing->setCurrentText(QStringLiteral("单选题"));
        meigexuanzedefen->setText(QStringLiteral("5"));
        meigecuowujianfen->setText(QStringLiteral("0"));
        zongdefen->setText(QStringLiteral("5"));
        paixu->setText(QStringLiteral("1"));
        duomeitibofangcishu->setText(QStringLiteral("10"));
        showPanels();
    }
    sound->setUp();
    // The author starts with the question text.
    shitineirong->setFocus();
    m_offered.fill(0);
    m_changed = false;

    // Connected after the defaults are in place, so filling them in does not run the rules or mark
    // the fresh editor as changed.
    connectRules();
    connect(Command1, &QPushButton::clicked, this, &inputshiti::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &inputshiti::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &inputshiti::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &inputshiti::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &inputshiti::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &inputshiti::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &QWidget::close);
    connect(Command8, &QPushButton::clicked, this, &inputshiti::Command8_Click);
}

inputshiti::~inputshiti() = default;

void inputshiti::connectRules()
{
    for (int i = 0; i < 6; ++i) {
        connect(Check1[i], &QCheckBox::toggled, this, &inputshiti::markTicked);
        // The lambda captures i by value, which tells choiceEdited which of the six fields was
        // edited.
        connect(wenti[i], &RichTextField::changed, this, [this, i] { choiceEdited(i); });
    }
    connect(meigexuanzedefen, &QLineEdit::textChanged, this, &inputshiti::perChoiceEdited);
    connect(shitileixing, &QComboBox::currentIndexChanged, this, &inputshiti::typePicked);
    connect(shitineirong, &RichTextField::changed, this, &inputshiti::authorChanged);
    connect(timushuoming, &QPlainTextEdit::textChanged, this, &inputshiti::authorChanged);
    connect(wendatizhengquedaan, &QPlainTextEdit::textChanged, this, &inputshiti::authorChanged);
    for (QLineEdit* field : {ceshizhishidian, meigecuowujianfen, zongdefen})
        connect(field, &QLineEdit::textChanged, this, &inputshiti::authorChanged);
}

// ---- the author's rules ----

int inputshiti::tickedCount() const
{
    int n = 0;
    for (const QCheckBox* box : Check1)
        n += box->isChecked() ? 1 : 0;
    return n;
}

// Shared by the fields whose edits have no further effect on type, total or panels.
void inputshiti::authorChanged()
{
    if (!m_showing)
        m_changed = true;
}

// Ticking drives the type and the total. Setting the type fires typePicked and setting the total
// fires authorChanged, both harmless here because they lead to the same panels and the same
// changed mark. The guard matters when a stored question is shown: without it, ticking its boxes
// one by one would replace the stored total with a computed one.
void inputshiti::markTicked()
{
    if (m_showing)
        return;
    const int n = tickedCount();
    shitileixing->setCurrentText(QuestionRules::typeForTicks(n));
    zongdefen->setText(number(QuestionRules::totalForTicks(n, numberIn(meigexuanzedefen))));
    showPanels();
    m_changed = true;
}

void inputshiti::perChoiceEdited()
{
    if (m_showing)
        return;
    // Open questions have no ticks to count, so their total stays as the author typed it.
    if (!QuestionRules::isOpenType(shitileixing->currentText()))
        zongdefen->setText(
            number(QuestionRules::totalForTicks(tickedCount(), numberIn(meigexuanzedefen))));
    m_changed = true;
}

void inputshiti::typePicked()
{
    if (m_showing)
        return;
    showPanels();
    m_changed = true;
}

// Any edit sets the choice's mark to 1, and nothing here takes it back; the marks are replaced
// when MyShowData loads a question.
void inputshiti::choiceEdited(int index)
{
    if (m_showing)
        return;
    m_offered[index] = 1;
    m_changed = true;
}

// Frame5 takes the place of Frame3 and Frame4, so the reference answer and the choices are not
// visible together. Hidden fields keep their contents, and content() still reads them.
void inputshiti::showPanels()
{
    const bool open = QuestionRules::isOpenType(shitileixing->currentText());
    Frame3->setVisible(!open);
    Frame4->setVisible(!open);
    Frame5->setVisible(open);
}

// ---- loading, showing and saving ----

void inputshiti::MyConndb()
{
    m_rows.open(shitimuluid->text());
    if (!m_rows.isEmpty())
        MyShowData();
    // Edits made before the paper was opened do not belong to it, so the next move must not save
    // them.
    m_changed = false;
}

void inputshiti::releasePlayer()
{
    sound->MediaPlayer1->setFileName(QString());
}

// content() reads both sound fields, so a path left over from one question would be sent along
// with the save of the next.
void inputshiti::forgetSound()
{
    soundfilename->clear();
    soundfilenameext->clear();
    sound->Command6->setVisible(false);
    sound->Command7->setVisible(false);
}

void inputshiti::MyShowData()
{
    if (m_rows.isEmpty())
        return;
    Showing quiet(m_showing);
    releasePlayer();
    // Rows are counted from zero and shown from one: row 0 appears as question 1.
    shitixuhao->setText(QString::number(m_rows.index() + 1));
    // Must come before shown(), which takes its values from what was read. A false result means
    // the membership row is there but its question row is not.
    const bool exists = m_rows.readQuestion();
    const QuestionContent c = m_rows.shown();
    // These fields are filled before the check on exists, so scores, position and instructions
    // appear for a deleted question too.
    meigexuanzedefen->setText(number(c.meigexuanzedefen));
    meigecuowujianfen->setText(number(c.meigecuowujianfen));
    zongdefen->setText(number(c.zongdefen));
    paixu->setText(number(c.paixu));
    timushuoming->setPlainText(c.timushuoming);
    shitiid->setText(c.shitiid);
    if (!exists) {
        // Deleted from the bank while this paper still holds it.
        shitineirong->setEmpty();
        for (RichTextField* field : wenti)
            field->setEmpty();
        for (QCheckBox* box : Check1)
            box->setChecked(false);
        sound->leaveQuestion();
        sound->Frame7->setVisible(false);
        sound->MediaPlayer1->setVisible(false);
        Messages::show(QStringLiteral("该试题已经被删除！"));
        return;
    }
    auto load = [](RichTextField* field, const QByteArray& rtf) {
        if (rtf.isEmpty())
            field->setEmpty();
        else
            field->setTextRtf(rtf);
    };
    load(shitineirong, c.shitineirong);
    for (int i = 0; i < 6; ++i)
        load(wenti[i], c.xuanze[i]);
    wendatizhengquedaan->setPlainText(c.wendatizhengquedaan);
    soundfilenameext->setText(c.soundExt);
    duomeitibofangcishu->setText(number(c.duomeitibofangcishu));
    sound->showQuestion(m_rows.question());
    for (int i = 0; i < 6; ++i)
        Check1[i]->setChecked(c.zhengque[i] != 0);
    // Taken from the row rather than derived from the texts: choiceEdited is silenced during the
    // load, so filling the fields sets no marks.
    m_offered = c.youxiao;
    ceshizhishidian->setText(c.ceshizhishidian);
    shitileixing->setCurrentText(c.shitileixing);
    // Called directly because typePicked returns early while m_showing is set.
    showPanels();
}

QuestionContent inputshiti::content() const
{
    QuestionContent c;
    c.shitimuluid = shitimuluid->text();
    c.shitiid = shitiid->text();
    c.nianji = nianji->text();
    c.kebie = kebie->text();
    c.shitimiaoshu = shitimiaoshu->text();
    c.shitileixing = shitileixing->currentText();
    c.shitineirong = shitineirong->textRtf();
    for (int i = 0; i < 6; ++i) {
        c.xuanze[i] = wenti[i]->textRtf();
        c.zhengque[i] = Check1[i]->isChecked() ? 1 : 0;
    }
    c.youxiao = m_offered;
    c.meigexuanzedefen = numberIn(meigexuanzedefen);
    c.meigecuowujianfen = numberIn(meigecuowujianfen);
    c.zongdefen = numberIn(zongdefen);
    c.paixu = numberIn(paixu);
    c.duomeitibofangcishu = numberIn(duomeitibofangcishu);
    c.timushuoming = timushuoming->toPlainText();
    c.wendatizhengquedaan = wendatizhengquedaan->toPlainText();
    c.ceshizhishidian = ceshizhishidian->text();
    c.soundFile = soundfilename->text();
    c.soundExt = soundfilenameext->text();
    return c;
}

// Adds a question when the paper is still empty and otherwise saves into the current row. Missing
// questions are caught before anything is written.
bool inputshiti::MyOperateData()
{
    releasePlayer();
    if (!m_rows.isEmpty() && m_rows.questionMissing()) {
        // The question row is gone: there is nothing to write it into.
        Messages::show(QStringLiteral("该试题已经被删除！"));
        return false;
    }
    try {
        QuestionContent c = content();
        if (m_rows.isEmpty())
            m_rows.addNew(c, ProcessValues::CurrentUserName, Clock::GetServerTime());
        else
            m_rows.save(c, ProcessValues::CurrentUserName, Clock::GetServerTime());
        // The id is read back from c after the call, so the hidden field names the stored question
        // and the next content() carries it.
        shitiid->setText(c.shitiid);
        shitixuhao->setText(QString::number(m_rows.index() + 1));
    } catch (const DbError& error) {
        // saveIfChanged and Command4_Click clear the mark before calling; setting it again keeps
        // the unsaved text from being dropped by a later move or close.
        m_changed = true;
        if (error.kind() == DbError::Kind::RowChanged)
            Messages::show(
                QStringLiteral("这道试题没有保存：它在显示之后已被其他人修改或删除。\n"
                               "您输入的内容仍在窗口中；再按“保存修改(&U)”将以您的内容为准保存。"),
                QString(), Messages::Icon::Warning);
        else
            Messages::show(error.message(QStringLiteral("这道试题没有保存")) +
                               QStringLiteral("\n您输入的内容仍在窗口中，可以再按“保存修改(&U)”。"),
                           QString(), Messages::Icon::Warning);
        return false;
    }
    // The player was emptied at the start of the save, so a newly picked file is handed back to
    // it.
    if (!soundfilename->text().isEmpty())
        sound->MediaPlayer1->setFileName(soundfilename->text());
    return true;
}

bool inputshiti::saveIfChanged()
{
    if (!m_changed)
        return true;
    // Cleared before the save, not after it, because MyOperateData sets the mark again on a
    // database error and a later reset would wipe that out.
    m_changed = false;
    BusyNotice busy(this);
    return MyOperateData();
}

void inputshiti::closeEvent(QCloseEvent* event)
{
    const bool allowed = UnsavedChanges::allowClose(m_changed, [this] {
        const bool saved = saveIfChanged();
        if (!saved)
            m_changed = true; // refused: the question stays changed on screen
        return saved;
    });
    if (!allowed) {
        // Ignoring the event keeps the window open with its contents.
        event->ignore();
        return;
    }
    releasePlayer();
    QWidget::closeEvent(event);
}

// ---- commands ----

void inputshiti::Command4_Click()
{
    // Saves whether or not the question is marked as changed, unlike saveIfChanged.
    m_changed = false;
    BusyNotice busy(this);
    MyOperateData();
}

// Step is -1 or +1. The target is passed on without a range check here, so on the first question a
// step back asks moveTo for row -1. The name hides QWidget::move within this class.
void inputshiti::move(int step)
{
    releasePlayer();
    if (!saveIfChanged())
        return; // the author's text stays on screen
    // Follows the save, which still needs the picked sound path.
    forgetSound();
    if (!m_rows.isEmpty()) {
        m_rows.moveTo(m_rows.index() + step);
        MyShowData();
    }
    m_changed = false;
}

void inputshiti::Command1_Click()
{
    move(-1);
}

void inputshiti::Command2_Click()
{
    move(+1);
}

void inputshiti::Command3_Click()
{
    if (!saveIfChanged())
        return;
    // Clearing is the author's action: a ticked mark cleared makes the type
    // and total follow, a choice that had text becomes offered.
    const bool anyTicked = tickedCount() > 0;
    {
        // With three boxes ticked, clearing them unguarded would run markTicked for 2, 1 and 0
        // ticks; guarded, it runs once below with 0.
        Showing quiet(m_showing);
        for (QCheckBox* box : Check1)
            box->setChecked(false);
        for (int i = 0; i < 6; ++i) {
            // The length is tested before the field is emptied, while it still tells whether the
            // choice had text.
            if (wenti[i]->textLength() > 0)
                m_offered[i] = 1;
            wenti[i]->setEmpty();
        }
        shitineirong->setEmpty();
    }
    if (anyTicked)
        markTicked();
    forgetSound();
    releasePlayer();
    sound->Frame7->setVisible(false);
    sound->MediaPlayer1->setVisible(false);
    if (!m_rows.isEmpty()) {
        m_rows.moveTo(m_rows.count() - 1);
        // Set before content() is read, so the new row is stored behind the last one. An empty
        // paper keeps the position already in the field.
        paixu->setText(number(QuestionRules::positionAfter(m_rows.lastPosition())));
    }
    shitineirong->setFocus();
    timushuoming->clear();
    try {
        QuestionContent c = content();
        m_rows.addNew(c, ProcessValues::CurrentUserName, Clock::GetServerTime());
        shitiid->setText(c.shitiid);
        shitixuhao->setText(QString::number(m_rows.index() + 1));
    } catch (const DbError& error) {
        Messages::show(error.message(), QString(), Messages::Icon::Warning);
    }
    m_changed = true;
}

// A declined question or a failed removal returns before the screen is touched.
void inputshiti::Command5_Click()
{
    if (m_rows.isEmpty())
        return;
    if (!Messages::ask(QStringLiteral("您确认删除当前试题吗？")))
        return;
    try {
        m_rows.removeCurrent();
    } catch (const DbError& error) {
        Messages::show(error.message(), QString(), Messages::Icon::Warning);
        return;
    }
    releasePlayer();
    forgetSound();
    if (!m_rows.isEmpty())
        MyShowData();
    // Pending edits belonged to the removed question and must not be saved into the one now shown.
    m_changed = false;
}

void inputshiti::Command6_Click()
{
    if (!m_rows.isEmpty()) {
        // The picker reads the position field when it is constructed, so the last question is
        // shown first and additions continue from its position.
        m_rows.moveTo(m_rows.count() - 1);
        MyShowData();
    }
    m_changed = false;
    {
        // The inner block destroys the picker before the paper is reopened. Opening again is
        // needed because the picker adds membership rows of its own, which m_rows has not read.
        chaxuntimubingtianjia picker(paixu, shitimuluid, this);
        picker.exec();
    }
    m_rows.open(shitimuluid->text());
    if (!m_rows.isEmpty()) {
        m_rows.moveTo(0);
        MyShowData();
    }
    m_changed = false;
}

void inputshiti::Command8_Click()
{
    const QString path = FileDialogs::getOpenFileName(this, QStringLiteral("Select a Wave File"),
                                                      QuestionRules::soundFileFilter());
    if (path.isEmpty())
        return;
    // Checked before the fields are touched, so a refused file leaves the earlier choice standing.
    const IncomingFile::Contents chosen = IncomingFile::check(path, IncomingFile::Kind::Sound);
    if (!chosen.problem.isEmpty()) {
        Messages::show(chosen.problem, QString(), Messages::Icon::Warning);
        return;
    }
    // Path and extension are set as a pair; they reach the rows with the next save, through
    // content().
    soundfilename->setText(path);
    soundfilenameext->setText(QuestionRules::soundExtension(path));
    m_changed = true;
    // Switched off before the file is set, so that picking a sound does not start playing it.
    sound->MediaPlayer1->setAutoStart(false);
    sound->MediaPlayer1->setFileName(path);
    sound->MediaPlayer1->setVisible(true);
    sound->Frame7->setVisible(true);
    sound->Command6->setVisible(true);
    sound->Command7->setVisible(true);
}
