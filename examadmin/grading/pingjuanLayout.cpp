// The grading window's widgets.
#include "examadmin/grading/pingjuan.h"

#include "common/ui/MediaPlayer.h"
#include "common/ui/ReadOnlyField.h"
#include "common/ui/RichTextField.h"
#include "common/ui/SoundControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A mark the teacher reads but cannot change: clicks and keys leave it as
// the window set it, and it looks like any other tick box.
class ReadOnlyMark : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
};

QCheckBox* mark(QWidget* parent, const QString& name)
{
    auto* box = new ReadOnlyMark(parent);
    box->setObjectName(name);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

} // namespace

void pingjuan::buildLayout()
{
    // The exam: paper and student.
    auto* info = new QGroupBox(QStringLiteral("试题资料"), this);
    info->setObjectName(QStringLiteral("Frame1"));
    auto* infoGrid = new QGridLayout(info);
    shitimuluid = ReadOnlyField::make(info, "shitimuluid");
    shitimiaoshu = ReadOnlyField::make(info, "shitimiaoshu");
    kebie = ReadOnlyField::make(info, "kebie");
    nianji = ReadOnlyField::make(info, "nianji");
    kaoshirenxuehao = ReadOnlyField::make(info, "kaoshirenxuehao");
    kaoshirenxingming = ReadOnlyField::make(info, "kaoshirenxingming");
    kaoshileixing = ReadOnlyField::make(info, "kaoshileixing");
    banji = ReadOnlyField::make(info, "banji");
    kaoshifaqidanwei = ReadOnlyField::make(info, "kaoshifaqidanwei");
    kaoshizhixingdanwei = ReadOnlyField::make(info, "kaoshizhixingdanwei");
    ReadOnlyField::holdWholeIds(shitimuluid);
    const QList<QPair<QString, QLineEdit*>> infoFields{
        {QStringLiteral("试题目录ID"), shitimuluid},
        {QStringLiteral("试题描述"), shitimiaoshu},
        {QStringLiteral("试题科目"), kebie},
        {QStringLiteral("考试人年级"), nianji},
        {QStringLiteral("考试人学号"), kaoshirenxuehao},
        {QStringLiteral("考试人姓名"), kaoshirenxingming},
        {QStringLiteral("考试类型"), kaoshileixing},
        {QStringLiteral("考试人班级"), banji},
        {QStringLiteral("考试发起单位"), kaoshifaqidanwei},
        {QStringLiteral("考试执行单位"), kaoshizhixingdanwei},
    };
    for (int i = 0; i < infoFields.size(); ++i) {
        const int row = i / 4;
        const int col = (i % 4) * 2;
        infoGrid->addWidget(caption(infoFields[i].first, info), row, col);
        infoGrid->addWidget(infoFields[i].second, row, col + 1);
        infoGrid->setColumnStretch(col + 1, 1);
    }
    kaoshiID = ReadOnlyField::make(this, "kaoshiID");
    kaoshiID->hide();
    paixu = ReadOnlyField::make(this, "paixu");
    paixu->hide();

    // The question and its scores.
    Label16 = new QLabel(this);
    Label16->setObjectName(QStringLiteral("Label16"));
    QFont bold = Label16->font();
    bold.setBold(true);
    Label16->setFont(bold);
    shitineirong = new RichTextField(this);
    shitineirong->setObjectName(QStringLiteral("shitineirong"));
    shitineirong->setReadOnly(true);
    shitineirong->setMinimumHeight(120);
    timushuoming = new QPlainTextEdit(this);
    timushuoming->setObjectName(QStringLiteral("timushuoming"));
    timushuoming->setReadOnly(true);
    timushuoming->setMaximumHeight(52);

    meigexuanzedefen = ReadOnlyField::make(this, "meigexuanzedefen");
    meigecuowujianfen = ReadOnlyField::make(this, "meigecuowujianfen");
    zongdefen = new QLineEdit(this);
    zongdefen->setObjectName(QStringLiteral("zongdefen"));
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

    // Choices with both columns of marks.
    Frame6 = new QGroupBox(this);
    Frame6->setObjectName(QStringLiteral("Frame6"));
    auto* choices = new QGridLayout(Frame6);
    choices->addWidget(new QLabel(QStringLiteral("正确答案"), Frame6), 0, 2, Qt::AlignCenter);
    choices->addWidget(new QLabel(QStringLiteral("学生选择"), Frame6), 0, 3, Qt::AlignCenter);
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(QStringLiteral("选择%1：").arg(i + 1), Frame6);
        label->setObjectName(QStringLiteral("Label1_%1").arg(i));
        auto* text = new RichTextField(Frame6);
        text->setObjectName(QStringLiteral("wenti_%1").arg(i));
        text->setReadOnly(true);
        text->setMinimumHeight(30);
        text->setMaximumHeight(96);
        QCheckBox* correct = mark(Frame6, QStringLiteral("Check1_%1").arg(i));
        QCheckBox* ticked = mark(Frame6, QStringLiteral("Check2_%1").arg(i));
        choices->addWidget(label, i + 1, 0);
        choices->addWidget(text, i + 1, 1);
        choices->addWidget(correct, i + 1, 2, Qt::AlignCenter);
        choices->addWidget(ticked, i + 1, 3, Qt::AlignCenter);
        Label1 << label;
        wenti << text;
        Check1 << correct;
        Check2 << ticked;
    }
    choices->setColumnStretch(1, 1);

    // Written answers.
    Frame5 = new QGroupBox(this);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    wendatizhengquedaan = new QPlainTextEdit(Frame5);
    wendatizhengquedaan->setObjectName(QStringLiteral("wendatizhengquedaan"));
    wendatidaan = new QPlainTextEdit(Frame5);
    wendatidaan->setObjectName(QStringLiteral("wendatidaan"));
    auto* answers = new QGridLayout(Frame5);
    answers->addWidget(new QLabel(QStringLiteral("标准答案："), Frame5), 0, 0);
    answers->addWidget(new QLabel(QStringLiteral("学生的答案："), Frame5), 0, 1);
    answers->addWidget(wendatizhengquedaan, 1, 0);
    answers->addWidget(wendatidaan, 1, 1);
    Frame5->hide();

    auto* question = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("试题内容："), this));
    head->addWidget(Label16);
    head->addStretch(1);
    question->addLayout(head);
    question->addWidget(shitineirong, 3);
    question->addWidget(timushuoming);
    question->addLayout(scores);
    question->addWidget(Frame6, 4);
    question->addWidget(Frame5, 4);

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
    side->addWidget(sound->Frame7, 1);
    side->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->addLayout(question, 4);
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
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    resize(1100, 780);
}
