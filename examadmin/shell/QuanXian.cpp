/*
 * Edits the rights text of teacher accounts through a grid and a row of check boxes. readRights()
 * turns the current row's qx into box states, and saveRights() turns the box states back into qx.
 * The two are coupled: a box that changes, even while being read, emits toggled and so runs
 * saveRights(). Both work on m_teachers, which openList() loads and hands to the grid, and both
 * use the grid's row number as a position in that recordset.
 */
#include "examadmin/shell/QuanXian.h"

#include "common/db/DbError.h"
#include "common/ui/DataGrid.h"
#include "common/util/Messages.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/Rights.h"
#include "examadmin/shell/TeacherAccounts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

QuanXian::QuanXian(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QuanXian"));
    setWindowTitle(QStringLiteral("权限管理"));
    AdminWindows::makeWindow(this, [this] { close(); });

    DataGrid1 = new DataGrid(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    DataGrid1->horizontalHeader()->setStretchLastSection(true);
    DataGrid1->setColumns({{QStringLiteral("登录名称"), QStringLiteral("loginname")},
                           {QStringLiteral("姓名"), QStringLiteral("chineseName")},
                           {QStringLiteral("教师证号"), QStringLiteral("jiaoshizhenghao")}});

    auto* boxes = new QGroupBox(QStringLiteral("权限"), this);
    boxes->setObjectName(QStringLiteral("Frame1"));
    auto* boxRow = new QHBoxLayout(boxes);
    const QStringList captions = Rights::captions();
    // A box's place in Check1 equals its caption's place in Rights::captions(). Reading and saving
    // pair the two by index alone, so the order must stay the same.
    for (int i = 0; i < captions.size(); ++i) {
        auto* box = new QCheckBox(captions.at(i), boxes);
        box->setObjectName(QStringLiteral("Check1_%1").arg(i));
        boxRow->addWidget(box);
        Check1 << box;
    }
    boxRow->addStretch(1);

    Command1 = new QPushButton(QStringLiteral("读取权限"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("保存权限"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(QStringLiteral("退出"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DataGrid1, 1);
    layout->addWidget(boxes);
    layout->addLayout(buttons);
    resize(560, 420);

    // The list is loaded before any signal is connected, so filling the grid here starts neither a
    // read nor a save.
    openList(0);

    // Any change of a box, by the user or by reading, is stored at once.
    for (QCheckBox* box : std::as_const(Check1))
        connect(box, &QCheckBox::toggled, this, &QuanXian::saveRights);
    connect(Command1, &QPushButton::clicked, this, &QuanXian::readRights);
    connect(Command2, &QPushButton::clicked, this, &QuanXian::saveRights);
    connect(Command3, &QPushButton::clicked, this, &QWidget::close);
    connect(DataGrid1, &DataGrid::currentRowChanged, this, &QuanXian::readRights);
    connect(DataGrid1, &DataGrid::rowDoubleClicked, this, &QuanXian::readRights);
    // Moving to another column of the same row reads as well.
    connect(DataGrid1->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            &QuanXian::readRights);

    // The boxes show the teacher the grid starts on.
    readRights();
}

void QuanXian::openList(int row)
{
    m_teachers = TeacherAccounts::openAll();
    // Row 0 needs no move, and a row past the end of a list that has shrunk is ignored: row 5 of 5
    // records fails the test.
    if (row > 0 && row < m_teachers->RecordCount())
        m_teachers->moveTo(row);
    DataGrid1->setRecordset(m_teachers);
}

void QuanXian::readRights()
{
    if (m_teachers->RecordCount() == 0) {
        // Boxes cleared here do emit toggled, but saveRights() returns at once when there are no
        // records.
        for (QCheckBox* box : std::as_const(Check1))
            box->setChecked(false);
        return;
    }
    const int row = DataGrid1->currentRow();
    if (row < 0)
        return;
    const QString rights =
        m_teachers->valueAt(row, m_teachers->columnIndex(QStringLiteral("qx"))).toString();
    // All flags are worked out before the first box is touched, because each box that changes
    // overwrites qx. With empty boxes and "/考题管理/学生管理", the first setChecked stores "/考题管理" and
    // the second stores both areas again.
    const QList<bool> granted = Rights::granted(rights);
    for (int i = 0; i < Check1.size(); ++i)
        Check1.at(i)->setChecked(granted.at(i));
}

void QuanXian::saveRights()
{
    const int row = DataGrid1->currentRow();
    if (m_teachers->RecordCount() == 0 || row < 0)
        return;
    QList<bool> granted;
    for (QCheckBox* box : std::as_const(Check1))
        granted << box->isChecked();
    // The recordset may stand on another row than the grid. Without this move the rights would be
    // written to the wrong teacher.
    if (m_teachers->position() != row)
        m_teachers->moveTo(row);
    const QString loginName = m_teachers->Fields(QStringLiteral("loginname")).toString();
    m_teachers->setField(QStringLiteral("qx"), Rights::text(granted));
    try {
        m_teachers->Update();
    } catch (DbError& error) {
        // The account was changed (a new password) or deleted elsewhere
        // since the list was read: nothing is overwritten. Read the list
        // again and show what the account now holds.
        m_teachers->CancelUpdate();
        error.setRecord(QStringLiteral("账号 ") + loginName);
        Messages::show(error.message(QStringLiteral("权限没有保存")), QString(),
                       Messages::Icon::Warning);
        // Keeps the grid's own signals from starting a read while the list is replaced; the one
        // read wanted is called explicitly below.
        const QSignalBlocker block(DataGrid1);
        openList(row);
        for (QCheckBox* box : std::as_const(Check1)) {
            // Cleared quietly, since a toggled signal here would store the half-cleared boxes in
            // the account just reloaded.
            const QSignalBlocker quiet(box);
            box->setChecked(false);
        }
        readRights();
    }
}
