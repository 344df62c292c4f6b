/*
 * Searches the material library and shows the hits in a grid, with the current item's description
 * and picture beside it. chaxun_Click puts the result in m_items, which the grid shares, so the
 * grid's current row decides what showItem reads and what shanchu_Click deletes. m_picture holds
 * the last picture that could be decoded and is what fuzhi_Click copies. Buttons and mouse drags
 * change only m_placement; placePicture then turns that offset into the label's position inside
 * the frame.
 */
#include "examadmin/questionbank/sucai.h"

#include "common/db/DbError.h"
#include "common/ui/DataGrid.h"
#include "common/ui/ListFill.h"
#include "common/util/Messages.h"
#include "examadmin/questionbank/SucaiLibrary.h"
#include "examadmin/questionbank/inputsucai.h"
#include "examadmin/shell/AdminWindows.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The object name passed in matches the member's name and is read as Latin-1, so it must stay
// plain ASCII.
QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

sucai::sucai(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sucai"));
    setWindowTitle(QStringLiteral("素材"));
    AdminWindows::makeWindow(this, [this] { close(); });

    Check1 = new QCheckBox(QStringLiteral("主分类"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    zhufenlei = new QComboBox(this);
    zhufenlei->setObjectName(QStringLiteral("zhufenlei"));
    zhufenlei->setEditable(true);
    Check2 = new QCheckBox(QStringLiteral("描述包含文字："), this);
    Check2->setObjectName(QStringLiteral("Check2"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));

    chaxun = button(QStringLiteral("查询"), "chaxun", this);
    tianjia = button(QStringLiteral("添加素材"), "tianjia", this);
    fuzhi = button(QStringLiteral("复制图片"), "fuzhi", this);
    shanchu = button(QStringLiteral("删除"), "shanchu", this);
    tuichu = button(QStringLiteral("退出"), "tuichu", this);

    DataGrid1 = new DataGrid(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    // The picture field gets no column; showItem reads it from the recordset for the current item
    // only.
    DataGrid1->setColumns({{QStringLiteral("描述"), QStringLiteral("miaoshu")},
                           {QStringLiteral("分类"), QStringLiteral("zhufenlei")}});
    DataGrid1->horizontalHeader()->setStretchLastSection(true);

    miaoshu = new QPlainTextEdit(this);
    miaoshu->setObjectName(QStringLiteral("miaoshu"));
    miaoshu->setReadOnly(true);
    miaoshu->setMaximumHeight(90);

    const QString dragTip = QStringLiteral("可以鼠标拖拉图片来改变图片的位置");
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setMinimumSize(420, 360);
    // A child widget paints its background role only with auto-fill on, so these two calls belong
    // together.
    Frame1->setBackgroundRole(QPalette::Base);
    Frame1->setAutoFillBackground(true);
    // The picture is a child without layout: the frame clips what lies
    // outside it.
    Image1 = new QLabel(Frame1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setToolTip(dragTip);
    // The label's mouse events pass through sucai::eventFilter first, which makes dragging
    // possible without a label class of its own.
    Image1->installEventFilter(this);
    auto* hint = new QLabel(QStringLiteral("(说明：可以用鼠标拖拉来移动图片)"), this);

    huifu = button(QStringLiteral("图片恢复原位"), "huifu", this);
    shangyi = button(QStringLiteral("图片上移"), "shangyi", this);
    xiayi = button(QStringLiteral("图片下移"), "xiayi", this);
    zuoyi = button(QStringLiteral("图片左移"), "zuoyi", this);
    youyi = button(QStringLiteral("图片右移"), "youyi", this);
    for (QPushButton* move : {huifu, shangyi, xiayi, zuoyi, youyi})
        move->setToolTip(dragTip);

    auto* filters = new QGridLayout;
    filters->addWidget(Check1, 0, 0);
    filters->addWidget(zhufenlei, 0, 1);
    filters->addWidget(Check2, 1, 0);
    filters->addWidget(Text1, 1, 1);
    filters->setColumnStretch(1, 1);

    auto* commands = new QHBoxLayout;
    for (QPushButton* b : {chaxun, tianjia, fuzhi, shanchu, tuichu})
        commands->addWidget(b);
    commands->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addLayout(filters);
    left->addLayout(commands);
    left->addWidget(DataGrid1, 1);
    left->addWidget(new QLabel(QStringLiteral("素材描述："), this));
    left->addWidget(miaoshu);

    auto* moves = new QHBoxLayout;
    for (QPushButton* b : {huifu, shangyi, xiayi, zuoyi, youyi})
        moves->addWidget(b);
    moves->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addWidget(Frame1, 1);
    right->addWidget(hint);
    right->addLayout(moves);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);
    resize(1000, 600);

    RecordsetPtr subjects = OpenRecordset(QStringLiteral("select * from kebie order by id"));
    FillListFromRecordset(zhufenlei, *subjects, QStringLiteral("kebiemingcheng"));

    connect(chaxun, &QPushButton::clicked, this, &sucai::chaxun_Click);
    connect(tianjia, &QPushButton::clicked, this, &sucai::tianjia_Click);
    connect(fuzhi, &QPushButton::clicked, this, &sucai::fuzhi_Click);
    connect(shanchu, &QPushButton::clicked, this, &sucai::shanchu_Click);
    connect(tuichu, &QPushButton::clicked, this, &QWidget::close);
    connect(DataGrid1, &DataGrid::currentRowChanged, this, &sucai::showItem);
    // Clicking the row that is already current changes no row, so the click is connected too and
    // shows the item again.
    connect(DataGrid1, &DataGrid::rowClicked, this, &sucai::showItem);
    // Pairs each button with the PicturePlacement method it runs; a further move command needs
    // just one more entry here.
    const std::pair<QPushButton*, void (PicturePlacement::*)()> moveCommands[] = {
        {huifu, &PicturePlacement::reset},     {shangyi, &PicturePlacement::moveUp},
        {xiayi, &PicturePlacement::moveDown},  {zuoyi, &PicturePlacement::moveLeft},
        {youyi, &PicturePlacement::moveRight},
    };
    // The init-capture copies the method pointer into the lambda, so the connection does not
    // depend on the local table, which is gone once the constructor returns.
    for (const auto& [moveButton, move] : moveCommands)
        connect(moveButton, &QPushButton::clicked, this, [this, move = move] {
            (m_placement.*move)();
            placePicture();
        });
}

// Each box decides whether its criterion counts; the texts are handed over either way.
void sucai::chaxun_Click()
{
    SucaiLibrary::Filter filter;
    filter.byCategory = Check1->isChecked();
    filter.category = zhufenlei->currentText();
    filter.byDescription = Check2->isChecked();
    filter.description = Text1->text();
    if (filter.isEmpty()) {
        Messages::show(QStringLiteral("请选择至少一个查询项目！"));
        return;
    }
    try {
        // If the search throws, the assignment does not happen, and grid and m_items go on showing
        // the previous result together.
        m_items = SucaiLibrary::search(filter);
    } catch (const DbError& error) {
        Messages::show(error.message(), QString(), Messages::Icon::Warning);
        return;
    }
    DataGrid1->setRecordset(m_items);
    // Called directly, so the first hit is shown without relying on the grid to report a row
    // change.
    showItem();
}

// Runs after a search, on a row change and on a click, so it must cope with having no usable
// record. The null test comes first because the other tests use m_items, and a deleted current
// record is not read.
void sucai::showItem()
{
    if (!m_items || m_items->RecordCount() == 0 || m_items->isBOF() || m_items->isEOF() ||
        m_items->isCurrentDeleted())
        return;
    try {
        miaoshu->setPlainText(m_items->Fields(QStringLiteral("miaoshu")).toString());
        // An item that holds no picture leaves the previous one on screen.
        const QImage picture =
            QImage::fromData(m_items->Fields(QStringLiteral("picture")).toByteArray());
        if (picture.isNull())
            return;
        // Replaced only after a successful decode, so m_picture and the label keep showing the
        // same picture and the copy command matches the screen.
        m_picture = picture;
    } catch (const DbError& error) {
        Messages::show(error.message(), QString(), Messages::Icon::Warning);
        return;
    }
    Image1->setPixmap(QPixmap::fromImage(m_picture));
    // No layout sizes the label, so it is given the picture's full size here; otherwise it would
    // cut the picture off at its old size.
    Image1->resize(m_picture.size());
    placePicture();
}

// The offset is kept in twips and turned into pixels with the screen's resolution: at 1440 twips
// to the inch, 1500 twips are 100 pixels at 96 dpi. It belongs to the window, not to the item, so
// the next picture appears at the same offset.
void sucai::placePicture()
{
    Image1->move(m_placement.pixels(logicalDpiX(), logicalDpiY()));
}

// Nothing here repeats the search afterwards; press chaxun again to look for newly stored items.
void sucai::tianjia_Click()
{
    AdminWindows::open<inputsucai>();
}

void sucai::fuzhi_Click()
{
    // Null until a first picture has been shown. The copy is the whole picture, including parts
    // the frame clips.
    if (m_picture.isNull())
        return;
    QGuiApplication::clipboard()->setImage(m_picture);
    Messages::show(QStringLiteral("图片已经复制到内存剪切板中！"));
}

void sucai::shanchu_Click()
{
    // Needs a result with at least one record and a current row, so the question is not asked when
    // there is nothing to delete.
    if (!m_items || m_items->RecordCount() == 0 || DataGrid1->currentRow() < 0)
        return;
    if (!Messages::ask(QStringLiteral("您确认删除吗？")))
        return;
    try {
        DataGrid1->deleteCurrentRow();
    } catch (const DbError& error) {
        // Deleted or changed in another window or program since it was read.
        Messages::show(error.message(), QString(), Messages::Icon::Warning);
    }
}

// Turns a press and a release on the picture into a move. Events that are handled return true and
// go no further; the rest take the normal path.
bool sucai::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Positions are relative to the label, which stays put until the release, so both
            // share one origin. A press at (40, 30) and a release at (100, 50) differ by the drag
            // itself, 60 across and 20 down.
            m_placement.press(mouse->position(), logicalDpiX(), logicalDpiY());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            m_placement.release(mouse->position(), logicalDpiX(), logicalDpiY());
            // Mouse moves are not handled, so the picture jumps to its new place when the button
            // is let go.
            placePicture();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
