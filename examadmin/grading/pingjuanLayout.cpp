// The grading window's widgets.
#include "examadmin/grading/pingjuan.h"

#include "common/ui/ExamHeader.h"
#include "common/ui/MediaPlayer.h"
#include "common/ui/QuestionView.h"
#include "common/ui/ReadOnlyField.h"
#include "common/ui/RichTextField.h"
#include "common/ui/SoundControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Creates the widgets and stores them in the class's pointers, which start out null, so it must
// run before any method that reads or fills a field. Many pointers are only second names: the
// header fields come from ExamHeader and the question's widgets from QuestionView, so both objects
// have to be built before their members are copied.
void pingjuan::buildLayout()
{
    // The exam: paper and student.
    using F = ExamHeader;
    auto* info =
        new ExamHeader({F::PaperNumber, F::Description, F::Subject, F::Grade, F::StudentNumber,
                        F::StudentName, F::ExamType, F::Class, F::SetBy, F::HeldBy},
                       4, this);
    info->setTitle(QStringLiteral("试题资料"));
    shitimuluid = info->field(F::PaperNumber);
    shitimiaoshu = info->field(F::Description);
    kebie = info->field(F::Subject);
    nianji = info->field(F::Grade);
    kaoshirenxuehao = info->field(F::StudentNumber);
    kaoshirenxingming = info->field(F::StudentName);
    kaoshileixing = info->field(F::ExamType);
    banji = info->field(F::Class);
    kaoshifaqidanwei = info->field(F::SetBy);
    kaoshizhixingdanwei = info->field(F::HeldBy);
    // These two carry values in their text but belong to no layout. Without hide(), Qt would show
    // them with the window, in its top left corner over the other widgets.
    kaoshiID = ReadOnlyField::make(this, "kaoshiID");
    kaoshiID->hide();
    paixu = ReadOnlyField::make(this, "paixu");
    paixu->hide();

    // The question and its scores.
    questionView = new QuestionView(QuestionView::Use::Grading, this);
    Label16 = questionView->typeLabel;
    shitineirong = questionView->text;
    timushuoming = questionView->instruction;
    Frame6 = questionView->choiceFrame;
    Label1 = questionView->choiceCaptions;
    wenti = questionView->choiceTexts;
    Check1 = questionView->rightChoices;
    Check2 = questionView->ticks;
    Frame5 = questionView->writtenFrame;
    // Taken from the type label so that the caption of the total score below is drawn in the same
    // font.
    QFont bold = Label16->font();

    meigexuanzedefen = ReadOnlyField::make(this, "meigexuanzedefen");
    meigecuowujianfen = ReadOnlyField::make(this, "meigecuowujianfen");
    // A plain line edit, since this score is typed by the teacher, while the two boxes before it
    // are made read-only.
    zongdefen = new QLineEdit(this);
    zongdefen->setObjectName(QStringLiteral("zongdefen"));
    // Measured from a sample text in the window's font, so the boxes grow with the font. The
    // sample leaves room for a minus sign, five digits and two decimals, and 16 pixels are added
    // on top for the frame and margins.
    const int scoreWidth = fontMetrics().horizontalAdvance(QStringLiteral("-00000.00")) + 16;
    for (QLineEdit* box : {meigexuanzedefen, meigecuowujianfen, zongdefen})
        box->setFixedWidth(scoreWidth);
    auto* scores = new QHBoxLayout;
    scores->addWidget(new QLabel(QStringLiteral("每一个正确选择得分："), this));
    scores->addWidget(meigexuanzedefen);
    scores->addSpacing(16);
    scores->addWidget(new QLabel(QStringLiteral("每个错误减分："), this));
    scores->addWidget(meigecuowujianfen);
    scores->addSpacing(16);
    auto* totalCaption = new QLabel(QStringLiteral("本题总得分："), this);
    totalCaption->setFont(bold);
    scores->addWidget(totalCaption);
    scores->addWidget(zongdefen);
    manfen = new QLabel(this);
    manfen->setObjectName(QStringLiteral("manfen"));
    scores->addWidget(manfen);
    scores->addStretch(1);
    // Puts the score row inside the question view. Once that layout belongs to a widget, Qt moves
    // the row's widgets to that widget, so the parent given to them above is only provisional.
    questionView->belowInstruction->addLayout(scores);

    // Written answers.
    wendatizhengquedaan = new QPlainTextEdit(Frame5);
    wendatizhengquedaan->setObjectName(QStringLiteral("wendatizhengquedaan"));
    wendatidaan = new QPlainTextEdit(Frame5);
    wendatidaan->setObjectName(QStringLiteral("wendatidaan"));
    // Passing Frame5 installs the grid as its layout. A widget can have only one, so the frame
    // must not have been given another before this.
    auto* answers = new QGridLayout(Frame5);
    answers->addWidget(new QLabel(QStringLiteral("标准答案："), Frame5), 0, 0);
    answers->addWidget(new QLabel(QStringLiteral("学生的答案："), Frame5), 0, 1);
    answers->addWidget(wendatizhengquedaan, 1, 0);
    answers->addWidget(wendatidaan, 1, 1);

    // Sound, at the side.
    sound = new SoundControls(this);
    sound->Command6->setText(QStringLiteral("播放"));
    sound->Command7->setText(QStringLiteral("停止"));
    auto* side = new QVBoxLayout;
    auto* soundButtons = new QHBoxLayout;
    soundButtons->addWidget(sound->Command6);
    soundButtons->addWidget(sound->Command7);
    side->addLayout(soundButtons);
    side->addWidget(sound->MediaPlayer1);
    // Frame7 and the stretch after it share the spare height equally. When the frame is hidden it
    // takes no room, and the stretch alone keeps the buttons at the top.
    side->addWidget(sound->Frame7, 1);
    side->addStretch(1);

    auto* middle = new QHBoxLayout;
    // Stretch 4 to 1: of 1100 pixels the question gets roughly 880 and the sound column 220,
    // before margins and minimum sizes count.
    middle->addWidget(questionView, 4);
    middle->addLayout(side, 1);

    Command1 = new QPushButton(QStringLiteral("上一题"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("下一题"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(QStringLiteral("结束评卷"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Command1);
    bottom->addWidget(Command2);
    bottom->addWidget(Command3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    // The middle row alone has a stretch factor, so a taller window gives its extra height to the
    // question and not to the header or the buttons.
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    resize(1100, 780);
}
