// The question editor's widgets and their places.
#include "common/ui/MediaPlayer.h"
#include "common/ui/RichTextField.h"
#include "common/ui/SoundControls.h"
#include "examadmin/questionbank/BankWidgets.h"
#include "examadmin/questionbank/QuestionRules.h"
#include "examadmin/questionbank/RichTextBar.h"
#include "examadmin/questionbank/inputshiti.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Shared by the choice fields and their check boxes, so that row i of Frame3 and box i of Frame4
// line up although they sit in separate layouts.
constexpr int ChoiceHeight = 46;

// Read-only to the author, but setText still works, which is how the opener and MyShowData fill
// these fields.
QLineEdit* paperField(const char* name, QWidget* parent)
{
    QLineEdit* field = BankWidgets::textField(name, parent);
    field->setReadOnly(true);
    return field;
}

// Explicitly hidden children stay hidden when the window is shown. They get no place in a layout
// and serve content() as storage for values the author does not edit directly.
QLineEdit* hiddenField(const char* name, QWidget* parent)
{
    QLineEdit* field = BankWidgets::textField(name, parent);
    field->setVisible(false);
    return field;
}

QGroupBox* group(const char* name, const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

// Runs once, early in the constructor, because it assigns the widget members the other methods use
// without null checks. The widgets are parented to the window or one of its groups, so Qt deletes
// them with it.
void inputshiti::buildLayout()
{
    using BankWidgets::caption;
    using BankWidgets::command;
    using BankWidgets::textField;

    // The paper.
    auto* Frame1 = group("Frame1", QStringLiteral("试题资料"), this);
    shitimuluid = paperField("shitimuluid", Frame1);
    shitimiaoshu = paperField("shitimiaoshu", Frame1);
    kebie = paperField("kebie", Frame1);
    nianji = paperField("nianji", Frame1);
    shitixuhao = paperField("shitixuhao", Frame1);
    // Holds just a question number, so the width goes to the description instead.
    shitixuhao->setMaximumWidth(60);
    auto* paper = new QGridLayout(Frame1);
    paper->addWidget(caption(QStringLiteral("试卷号"), Frame1), 0, 0);
    paper->addWidget(shitimuluid, 0, 1);
    paper->addWidget(caption(QStringLiteral("试题描述"), Frame1), 0, 2);
    paper->addWidget(shitimiaoshu, 0, 3);
    paper->addWidget(caption(QStringLiteral("试题序号："), Frame1), 0, 4);
    paper->addWidget(shitixuhao, 0, 5);
    paper->addWidget(caption(QStringLiteral("试题科目"), Frame1), 1, 0);
    paper->addWidget(kebie, 1, 1);
    paper->addWidget(caption(QStringLiteral("考试年级"), Frame1), 1, 2);
    paper->addWidget(nianji, 1, 3);
    // Spare width is shared between the two field columns in the ratio one to two, favouring the
    // description.
    paper->setColumnStretch(1, 1);
    paper->setColumnStretch(3, 2);

    // The question text, the choices with their correct-answer marks, and
    // the reference answer of open questions in their place.
    formatBar = new RichTextBar(this);
    shitineirong = new RichTextField(this);
    shitineirong->setObjectName(QStringLiteral("shitineirong"));
    shitineirong->setMinimumHeight(130);
    formatBar->addField(shitineirong);

    Frame3 = group("Frame3", QStringLiteral("选择题答案"), this);
    Frame4 = group("Frame4", QStringLiteral("是否正确"), this);
    auto* choices = new QGridLayout(Frame3);
    auto* marks = new QVBoxLayout(Frame4);
    // The index joins the parts of a choice: wenti[i], Check1[i] and m_offered[i] belong together.
    // Object names count from 0 and captions from 1, so wenti0 stands beside 选择1 and box 1.
    for (int i = 0; i < 6; ++i) {
        wenti[i] = new RichTextField(Frame3);
        wenti[i]->setObjectName(QStringLiteral("wenti%1").arg(i));
        wenti[i]->setFixedHeight(ChoiceHeight);
        formatBar->addField(wenti[i]);
        choices->addWidget(caption(QStringLiteral("选择%1：").arg(i + 1), Frame3), i, 0);
        choices->addWidget(wenti[i], i, 1);
        Check1[i] = new QCheckBox(QString::number(i + 1), Frame4);
        Check1[i]->setObjectName(QStringLiteral("Check1_%1").arg(i));
        Check1[i]->setFixedHeight(ChoiceHeight);
        marks->addWidget(Check1[i]);
    }
    // Equal heights alone would drift apart row by row if the two layouts used different gaps, so
    // the grid takes over the spacing of the marks.
    choices->setVerticalSpacing(marks->spacing());
    // Absorbs leftover height below the boxes, which would otherwise be spread between them.
    marks->addStretch(1);

    Frame5 = group("Frame5", QStringLiteral("问答题\\填空题答案"), this);
    wendatizhengquedaan = new QPlainTextEdit(Frame5);
    wendatizhengquedaan->setObjectName(QStringLiteral("wendatizhengquedaan"));
    auto* answer = new QVBoxLayout(Frame5);
    answer->addWidget(wendatizhengquedaan);

    // Frame3 and Frame5 have the same stretch because showPanels displays one or the other, and a
    // hidden widget takes no room in the row. Whichever is visible gets the free width.
    auto* answers = new QHBoxLayout;
    answers->addWidget(Frame3, 1);
    answers->addWidget(Frame4);
    answers->addWidget(Frame5, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(formatBar);
    left->addWidget(new QLabel(QStringLiteral("试题内容："), this));
    left->addWidget(shitineirong, 1);
    left->addLayout(answers);

    // Type, scoring, position, instructions and sound.
    shitileixing = new QComboBox(this);
    shitileixing->setObjectName(QStringLiteral("shitileixing"));
    // Filled before the constructor picks 单选题: a combo box that is not editable ignores a text
    // missing from its list. The same holds when MyShowData sets a stored type.
    shitileixing->addItems(QuestionRules::types());
    meigexuanzedefen = textField("meigexuanzedefen", this);
    meigecuowujianfen = textField("meigecuowujianfen", this);
    zongdefen = textField("zongdefen", this);
    paixu = textField("paixu", this);
    ceshizhishidian = textField("ceshizhishidian", this);
    timushuoming = new QPlainTextEdit(this);
    timushuoming->setObjectName(QStringLiteral("timushuoming"));
    timushuoming->setMaximumHeight(110);
    soundfilename = textField("soundfilename", this);
    // The path comes from the file dialog in Command8_Click, which also sets the matching
    // extension; typing here would let the two disagree.
    soundfilename->setReadOnly(true);
    Command8 = command("Command8", QStringLiteral("文件..."), this);

    auto* details = new QGridLayout;
    const QList<QPair<QString, QWidget*>> rows{
        {QStringLiteral("试题类型"), shitileixing},
        {QStringLiteral("每一个正确选择得分"), meigexuanzedefen},
        {QStringLiteral("每一个错误减分"), meigecuowujianfen},
        {QStringLiteral("本题总得分"), zongdefen},
        {QStringLiteral("试题排序"), paixu},
        {QStringLiteral("测试知识点"), ceshizhishidian},
    };
    // The six pairs take rows 0 to 5, and the rows that follow are numbered by hand from 6.
    // Another pair in the list means moving those numbers down by one, or widgets would share a
    // cell. Fields span columns 1 and 2, since column 2 exists for the file button.
    for (int r = 0; r < rows.size(); ++r) {
        details->addWidget(caption(rows[r].first, this), r, 0);
        details->addWidget(rows[r].second, r, 1, 1, 2);
    }
    details->addWidget(new QLabel(QStringLiteral("答题说明："), this), 6, 0, 1, 3);
    details->addWidget(timushuoming, 7, 0, 1, 3);
    details->addWidget(caption(QStringLiteral("声音文件："), this), 8, 0);
    details->addWidget(soundfilename, 8, 1);
    details->addWidget(Command8, 8, 2);
    details->setColumnStretch(1, 1);
    details->setColumnMinimumWidth(1, 170);

    sound = new SoundControls(this);
    // SoundControls brings its own buttons; their captions are given here. They are separate from
    // the editor's Command6 and Command7, which bear the same names.
    sound->Command6->setText(QStringLiteral("播放"));
    sound->Command7->setText(QStringLiteral("停止"));
    sound->MediaPlayer1->setMinimumHeight(40);
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(sound->Command6);
    soundRow->addWidget(sound->Command7);
    soundRow->addStretch(1);
    auto* player = new QVBoxLayout;
    player->addLayout(soundRow);
    player->addWidget(sound->MediaPlayer1);
    player->addStretch(1);
    auto* soundBox = new QHBoxLayout;
    soundBox->addLayout(player, 1);
    // Sits beside the player, and is shown or hidden together with it when a file is picked or a
    // new question is added.
    soundBox->addWidget(sound->Frame7);

    auto* right = new QVBoxLayout;
    right->addLayout(details);
    right->addLayout(soundBox, 1);

    auto* body = new QHBoxLayout;
    // The writing area takes three parts of the width and the details one.
    body->addLayout(left, 3);
    body->addLayout(right, 1);

    // Created without being added to any layout, as they are not meant to be seen.
    shitiid = hiddenField("shitiid", this);
    soundfilenameext = hiddenField("soundfilenameext", this);
    duomeitibofangcishu = hiddenField("duomeitibofangcishu", this);

    // The ampersand makes the next letter a shortcut, so Alt+P goes back and Alt+N goes forward.
    Command1 = command("Command1", QStringLiteral("上一题(&P)"), this);
    Command2 = command("Command2", QStringLiteral("下一题(&N)"), this);
    Command3 = command("Command3", QStringLiteral("添加新纪录(&A)"), this);
    Command4 = command("Command4", QStringLiteral("保存修改(&U)"), this);
    Command5 = command("Command5", QStringLiteral("删除"), this);
    Command6 = command("Command6", QStringLiteral("从旧题库中添加题目"), this);
    Command7 = command("Command7", QStringLiteral("结束"), this);
    auto* commands = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command2, Command3, Command4, Command5, Command6})
        commands->addWidget(b);
    // Pushes the closing button to the far right, away from the editing commands.
    commands->addStretch(1);
    commands->addWidget(Command7);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(body, 1);
    layout->addLayout(commands);
    resize(1180, 860);

    // The order in which Tab walks the window: question, choices, marks, reference answer,
    // details, commands. Widgets in a hidden group are passed over, so one list serves both open
    // and choice questions. A new input field needs an entry here to get its place in the walk.
    QWidget* order[] = {shitineirong,
                        wenti[0],
                        wenti[1],
                        wenti[2],
                        wenti[3],
                        wenti[4],
                        wenti[5],
                        Check1[0],
                        Check1[1],
                        Check1[2],
                        Check1[3],
                        Check1[4],
                        Check1[5],
                        wendatizhengquedaan,
                        shitileixing,
                        meigexuanzedefen,
                        meigecuowujianfen,
                        zongdefen,
                        paixu,
                        ceshizhishidian,
                        timushuoming,
                        Command8,
                        Command1,
                        Command2,
                        Command3,
                        Command4,
                        Command5,
                        Command6,
                        Command7};
    // Starts at 1 because each step links a widget to the one before it: the first pass joins
    // shitineirong to wenti[0], the next wenti[0] to wenti[1].
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Tab moves between fields; inside the text fields it is not typed.
    for (RichTextField* field : wenti)
        field->setTabChangesFocus(true);
    shitineirong->setTabChangesFocus(true);
    wendatizhengquedaan->setTabChangesFocus(true);
    timushuoming->setTabChangesFocus(true);
}
