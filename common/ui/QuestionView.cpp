/*
 * Builds the widgets that show one question and fills them from a record set row. The constructor
 * creates six choice rows once, in one of two column arrangements set by the use; showQuestion
 * then loads the texts and hides the rows the question does not offer. The lists share one index,
 * so entry i of the captions, texts and ticks belongs to the same choice. The instruction text and
 * the student's ticks are not filled here and are left to the window.
 */
#include "common/ui/QuestionView.h"

#include "common/ui/RichTextField.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// A mark the teacher reads but cannot change: clicks and keys leave it as
// the window set it, and it looks like any other tick box.
class ReadOnlyMark : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    // Accepting the event without calling the base class keeps the box from toggling and the click
    // from reaching the parent.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    // An ignored key goes on to the parent widget, so shortcuts handled there still work.
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
};

QCheckBox* mark(QWidget* parent, const QString& name)
{
    auto* box = new ReadOnlyMark(parent);
    box->setObjectName(name);
    // Keeps the mark out of the Tab order.
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// The heights that let each window fit a 1024x768 screen: the grading
// window has its scores and two answer boxes to place as well.
struct Heights
{
    int text;
    int instruction;
    int choiceMin;
    int choiceMax;
};

// With six choices offered, the minimum heights add up to 6 x 44 = 264 pixels when answering and 6
// x 30 = 180 when grading, before spacing.
Heights heightsFor(QuestionView::Use use)
{
    if (use == QuestionView::Use::Answering)
        return {160, 56, 44, 110};
    return {120, 52, 30, 96};
}

} // namespace

QuestionView::QuestionView(Use use, QWidget* parent) : QWidget(parent), m_use(use)
{
    setObjectName(QStringLiteral("QuestionView"));
    const Heights heights = heightsFor(use);

    typeLabel = new QLabel(this);
    typeLabel->setObjectName(QStringLiteral("Label16"));
    QFont bold = typeLabel->font();
    bold.setBold(true);
    typeLabel->setFont(bold);
    text = new RichTextField(this);
    text->setObjectName(QStringLiteral("shitineirong"));
    text->setReadOnly(true);
    text->setMinimumHeight(heights.text);
    instruction = new QPlainTextEdit(this);
    instruction->setObjectName(QStringLiteral("timushuoming"));
    instruction->setReadOnly(true);
    instruction->setMaximumHeight(heights.instruction);

    choiceFrame = new QGroupBox(this);
    choiceFrame->setObjectName(QStringLiteral("Frame6"));
    auto* choices = new QGridLayout(choiceFrame);
    const bool answering = use == Use::Answering;
    // Answering: tick, caption, text, key. Grading: caption, text, right
    // choice, student's tick, under their headings.
    const int first = answering ? 0 : 1;
    if (!answering) {
        choices->addWidget(new QLabel(QStringLiteral("正确答案"), choiceFrame), 0, 2,
                           Qt::AlignCenter);
        choices->addWidget(new QLabel(QStringLiteral("学生选择"), choiceFrame), 0, 3,
                           Qt::AlignCenter);
    }
    // Object names count from 0 and captions from 1: wenti_2, Label1_2 and Check2_2 belong to the
    // choice captioned 选择3. Code that finds widgets by name depends on this.
    for (int i = 0; i < 6; ++i) {
        const int row = first + i;
        auto* caption = new QLabel(QStringLiteral("选择%1：").arg(i + 1), choiceFrame);
        caption->setObjectName(QStringLiteral("Label1_%1").arg(i));
        auto* choice = new RichTextField(choiceFrame);
        choice->setObjectName(QStringLiteral("wenti_%1").arg(i));
        choice->setReadOnly(true);
        choice->setMinimumHeight(heights.choiceMin);
        choice->setMaximumHeight(heights.choiceMax);
        const QString tickName = QStringLiteral("Check2_%1").arg(i);
        if (answering) {
            auto* tick = new QCheckBox(choiceFrame);
            tick->setObjectName(tickName);
            auto* hint = new QLabel(QStringLiteral("F%1").arg(i + 1), choiceFrame);
            hint->setObjectName(QStringLiteral("Label21_%1").arg(i));
            choices->addWidget(tick, row, 0);
            choices->addWidget(caption, row, 1);
            choices->addWidget(choice, row, 2);
            choices->addWidget(hint, row, 3);
            // This branch leaves rightChoices empty, and the grading branch leaves keyHints empty,
            // so either list may be indexed only under its own use.
            ticks << tick;
            keyHints << hint;
        } else {
            QCheckBox* right = mark(choiceFrame, QStringLiteral("Check1_%1").arg(i));
            QCheckBox* tick = mark(choiceFrame, tickName);
            choices->addWidget(caption, row, 0);
            choices->addWidget(choice, row, 1);
            choices->addWidget(right, row, 2, Qt::AlignCenter);
            choices->addWidget(tick, row, 3, Qt::AlignCenter);
            rightChoices << right;
            ticks << tick;
        }
        choiceCaptions << caption;
        choiceTexts << choice;
    }
    // The spare width goes to the column holding the choice text, which is 2 when answering and 1
    // when grading.
    choices->setColumnStretch(answering ? 2 : 1, 1);

    writtenFrame = new QGroupBox(this);
    writtenFrame->setObjectName(QStringLiteral("Frame5"));
    // Starts hidden; showQuestion later shows either this frame or choiceFrame, never both.
    writtenFrame->hide();

    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("试题内容："), this));
    head->addWidget(typeLabel);
    head->addStretch(1);
    belowInstruction = new QVBoxLayout;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(head);
    // As one of the two frames is hidden once a question is shown, the text shares the spare
    // height with the other, 3 parts to 4.
    layout->addWidget(text, 3);
    layout->addWidget(instruction);
    layout->addLayout(belowInstruction);
    layout->addWidget(choiceFrame, 4);
    layout->addWidget(writtenFrame, 4);
}

bool QuestionView::isChoiceType(const QString& type)
{
    // Spaces around the stored type are dropped before comparing, so " 单选题 " still counts as a
    // choice type.
    const QString t = type.trimmed();
    return t == QStringLiteral("单选题") || t == QStringLiteral("多选题");
}

QString QuestionView::showQuestion(Recordset* question)
{
    // A null pointer and an empty record set are treated alike, as a deleted question. Otherwise
    // the fields are read from the set's current row, since nothing here moves it.
    const bool found = question && question->RecordCount() > 0;
    if (found) {
        text->loadColumn(*question, QStringLiteral("shitineirong"));
        for (int i = 0; i < 6; ++i)
            choiceTexts[i]->loadColumn(*question, QStringLiteral("shitixuanze%1").arg(i + 1));
    } else {
        // Clears the previous question's texts, which would otherwise stay in the fields.
        text->setEmpty();
        for (RichTextField* choice : std::as_const(choiceTexts))
            choice->setEmpty();
    }
    for (int i = 0; i < 6; ++i) {
        const int n = i + 1;
        // Testing found first keeps a null question from being dereferenced. A value other than 1
        // hides the choice.
        const bool offered =
            found && question->Fields(QStringLiteral("xuanze%1youxiao").arg(n)).toDouble() == 1.0;
        choiceCaptions[i]->setVisible(offered);
        choiceTexts[i]->setVisible(offered);
        // Changes visibility and nothing else: a tick keeps its state from the question shown
        // before, so the window has to set or clear it for each question.
        ticks[i]->setVisible(offered);
        if (m_use == Use::Answering) {
            keyHints[i]->setVisible(offered);
        } else {
            rightChoices[i]->setVisible(offered);
            // Set on every call, even for a choice not offered, so no mark is carried over from
            // the previous question.
            rightChoices[i]->setChecked(
                found &&
                question->Fields(QStringLiteral("shifouzhengque%1").arg(n)).toDouble() == 1.0);
        }
    }
    const QString type =
        found ? question->Fields(QStringLiteral("shitileixing")).toString().trimmed() : QString();
    // A deleted question has an empty type, which is no choice type, so the written frame appears.
    const bool choice = isChoiceType(type);
    choiceFrame->setVisible(choice);
    writtenFrame->setVisible(!choice);
    typeLabel->setText(found ? QStringLiteral("(") + type + QStringLiteral(")")
                             : QStringLiteral("(试题已经不存在)"));
    return type;
}
