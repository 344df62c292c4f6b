// The exam window's widgets and the routing of its keys and mouse presses.
#include "examdesk/kaoshi.h"

#include "common/ui/ExamHeader.h"
#include "common/ui/MediaPlayer.h"
#include "common/ui/QuestionView.h"
#include "common/ui/ReadOnlyField.h"
#include "common/ui/RichTextField.h"
#include "common/ui/SoundControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Right-aligned, so that the text ends next to the field in the following column.
QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// Creates the window's widgets and fills the public pointers the rest of kaoshi works through. The
// constructor has to call it before installKeyHandling(), which finds only widgets that already
// exist, and before it connects the buttons.
void kaoshi::buildLayout()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);

    // Paper and student.
    using F = ExamHeader;
    auto* info = new ExamHeader({F::PaperNumber, F::Description, F::Subject, F::ExamType, F::SetBy,
                                 F::HeldBy, F::StudentNumber, F::StudentName, F::Grade, F::Class},
                                5, central);
    // These pointers refer to fields made by the header. Two of them carry data as well as show
    // it: load() writes the paper and student numbers into shitimuluid and kaoshirenxuehao, and
    // MyConndb() reads them back for the admission.
    shitimuluid = info->field(F::PaperNumber);
    shitimiaoshu = info->field(F::Description);
    kebie = info->field(F::Subject);
    kaoshileixing = info->field(F::ExamType);
    kaoshifaqidanwei = info->field(F::SetBy);
    kaoshizhixingdanwei = info->field(F::HeldBy);
    kaoshirenxuehao = info->field(F::StudentNumber);
    kaoshirenxingming = info->field(F::StudentName);
    nianji = info->field(F::Grade);
    banji = info->field(F::Class);

    // The question.
    questionView = new QuestionView(QuestionView::Use::Answering, central);
    // Shortcuts to the question view's own widgets. The lists are parallel: index i is the same
    // choice in Check2 and Label1, and F1 to F6 map to 0 to 5. Code elsewhere loops to six without
    // asking for the size, so Check2 needs at least six entries.
    Label16 = questionView->typeLabel;
    shitineirong = questionView->text;
    timushuoming = questionView->instruction;
    Frame6 = questionView->choiceFrame;
    Check2 = questionView->ticks;
    Label1 = questionView->choiceCaptions;
    wenti = questionView->choiceTexts;
    Label21 = questionView->keyHints;
    Frame5 = questionView->writtenFrame;
    Label19 = new QLabel(QStringLiteral("在下面的文本框内填写答案(按F7将输入焦点切换到输入框)："),
                         Frame5);
    Label19->setObjectName(QStringLiteral("Label19"));
    wendatidaan = new QPlainTextEdit(Frame5);
    wendatidaan->setObjectName(QStringLiteral("wendatidaan"));
    wendatidaan->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    wendatidaan->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    wendatidaan->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A widget can have only one layout, so the question view has to leave Frame5 without one of
    // its own.
    auto* answerLayout = new QVBoxLayout(Frame5);
    answerLayout->addWidget(Label19);
    answerLayout->addWidget(wendatidaan);

    // Times and sound, at the side.
    auto* side = new QVBoxLayout;
    auto* times = new QGridLayout;
    kaishishijian1 = ReadOnlyField::make(central, "kaishishijian1");
    jieshushijian1 = ReadOnlyField::make(central, "jieshushijian1");
    // Not only a display: remainingMinutes() and showTimes() read the exam's length back from this
    // field's text, so a change to its format changes the clock.
    kaoshishijian = ReadOnlyField::make(central, "kaoshishijian");
    dangqianshijian1 = ReadOnlyField::make(central, "dangqianshijian1");
    shengyushijian = ReadOnlyField::make(central, "shengyushijian");
    const QList<QPair<QString, QLineEdit*>> timeFields{
        {QStringLiteral("考试开始时间"), kaishishijian1},
        {QStringLiteral("考试结束时间"), jieshushijian1},
        {QStringLiteral("考试总时间"), kaoshishijian},
        {QStringLiteral("当前时间"), dangqianshijian1},
        {QStringLiteral("剩余时间"), shengyushijian},
    };
    // Measured from a sample in the same pattern timeText() writes, plus 20 pixels of room, so
    // that a full date and time fits in the current font.
    const int timeWidth =
        fontMetrics().horizontalAdvance(QStringLiteral("2026-12-13 15:31:45")) + 20;
    for (int i = 0; i < timeFields.size(); ++i) {
        timeFields[i].second->setMinimumWidth(timeWidth);
        times->addWidget(caption(timeFields[i].first, central), i, 0);
        times->addWidget(timeFields[i].second, i, 1);
        // Only these two hold a number of minutes and get the unit beside them; the other three
        // hold a date and time.
        if (timeFields[i].second == kaoshishijian || timeFields[i].second == shengyushijian)
            times->addWidget(new QLabel(QStringLiteral("分钟"), central), i, 2);
    }
    side->addLayout(times);
    sound = new SoundControls(central);
    auto* soundButtons = new QHBoxLayout;
    soundButtons->addWidget(sound->Command6);
    soundButtons->addWidget(sound->Command7);
    side->addLayout(soundButtons);
    side->addWidget(sound->MediaPlayer1);
    side->addWidget(sound->Frame7, 1);
    side->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(questionView, 4);
    middle->addLayout(side, 1);

    // Warning, buttons and the attempt's id.
    Label15 = new QLabel(central);
    Label15->setObjectName(QStringLiteral("Label15"));
    Label15->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    // Hidden until Timer1_Timer() finds five minutes or less remaining.
    Label15->hide();
    lianjie = new QLabel(central);
    lianjie->setObjectName(QStringLiteral("lianjie"));
    lianjie->setWordWrap(true);
    lianjie->setStyleSheet(
        QStringLiteral("color: #c00000; background: #fff3c0; font-weight: bold; padding: 6px;"));
    // Shown by showAway() while the database is out of reach and hidden again by tryServerAgain().
    // While hidden it takes no space in the layout.
    lianjie->hide();
    Command1 = new QPushButton(QStringLiteral("上一题(Page Up)"), central);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("下一题(Page Down)"), central);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(QStringLiteral("结束考试(F10)"), central);
    Command3->setObjectName(QStringLiteral("Command3"));
    kaoshiID = ReadOnlyField::make(central, "kaoshiID");
    ReadOnlyField::holdWholeIds(kaoshiID);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("考试id:"), central));
    bottom->addWidget(kaoshiID);
    bottom->addSpacing(12);
    bottom->addWidget(Label15, 1);
    bottom->addStretch(0);
    bottom->addWidget(Command1);
    bottom->addWidget(Command2);
    bottom->addWidget(Command3);

    auto* layout = new QVBoxLayout(central);
    layout->addWidget(info);
    layout->addLayout(middle, 1);
    layout->addWidget(lianjie);
    layout->addLayout(bottom);
    resize(1200, 800);
}

// Puts the window's filter on every descendant widget, since a key press goes first to the widget
// with the focus, which might use up Page Down or a function key itself.
void kaoshi::installKeyHandling()
{
    const auto widgets = findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // A key that one of these four leaves unhandled still passes up to the central widget,
        // which has the filter.
        if (w == Command1 || w == Command2 || w == Command3 || w == kaoshiID)
            continue;
        w->installEventFilter(this);
    }
}

bool kaoshi::eventFilter(QObject* watched, QEvent* event)
{
    // Gives -1 for any widget that is not a choice's tick box, because the cast then yields null
    // and the list holds no null.
    const int box = Check2.indexOf(qobject_cast<QCheckBox*>(watched));
    // Example for a single choice: box 0 is ticked and box 2 is pressed. CheckIfDanXuan(2) clears
    // the others, then the click itself ticks box 2. The false below lets the press reach the box;
    // with true it would never toggle.
    if (box >= 0 && event->type() == QEvent::MouseButtonPress) {
        // The single-choice rule runs before the click toggles the box.
        CheckIfDanXuan(box);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Space toggles a focused box just as a click does, so the same rule runs first. MyKeyDown()
    // does not know Space and the key goes on to the box. F1 to F6 need nothing here, as
    // MyKeyDown() applies the rule itself.
    if (box >= 0 && key->key() == Qt::Key_Space)
        CheckIfDanXuan(box);
    // Keys that are no command, such as typed letters, go on to the widget that has the focus.
    if (!MyKeyDown(key->key()))
        return false;
    // The keys keep working whichever field was clicked: the focus goes back
    // to the question, except into and while in the answer box.
    // A move from the answer box to a choice question hides the box: the
    // focus then goes back to the question too.
    const bool answering =
        (watched == wendatidaan || watched == wendatidaan->viewport()) && wendatidaan->isVisible();
    // F7 is left out because it has just put the focus into the answer box, and this line would
    // take it away again. The visibility above is read after MyKeyDown() has run, so it reflects
    // the question now shown. Once the window is closing, the focus is left alone.
    if (key->key() != Qt::Key_F7 && !answering && !m_closing)
        shitineirong->setFocus();
    // The command is used up here. Passed on, the same Page Down could also scroll the field, or
    // reach a parent widget with this filter and move a second question.
    return true;
}
