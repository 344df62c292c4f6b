/*
 * One window class that maintains several simple name lists, each described by a ReferenceList
 * entry giving its table, name column and captions. The constructor opens the table into m_rows
 * and hands the same recordset to the grid, so rows added or deleted through either concern the
 * same data. A failed delete is the one case where the table is read again.
 */
#include "examadmin/reference/ReferenceListForm.h"

#include "common/db/DbError.h"
#include "common/ui/DataGrid.h"
#include "common/util/Messages.h"
#include "common/util/NewId.h"
#include "examadmin/shell/AdminWindows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Built once, on the first call, and kept until the program ends, so the pointers that byWindow
// returns stay valid.
const QList<ReferenceList>& ReferenceList::all()
{
    // The values are positional and are all strings, so two swapped entries would still compile.
    // Table and column names go into queries and field access and must match the database.
    static const QList<ReferenceList> lists{
        {QStringLiteral("inputnianji"), QStringLiteral("输入年级资料"), QStringLiteral("nianji"),
         QStringLiteral("nianjimingcheng"), QStringLiteral("年级名称"), QStringLiteral("年级名称"),
         QStringLiteral("保存(&S)"), QStringLiteral("删除(&D)")},
        {QStringLiteral("inputbanji"), QStringLiteral("处理班级资料"), QStringLiteral("banji"),
         QStringLiteral("banjimingcheng"), QStringLiteral("班级名称"), QStringLiteral("班级名称"),
         QStringLiteral("保存(&S)"), QStringLiteral("删除(&D)")},
        {QStringLiteral("inputkebie"), QStringLiteral("输入科别"), QStringLiteral("kebie"),
         QStringLiteral("kebiemingcheng"), QStringLiteral("课程名称"), QStringLiteral("课程名称"),
         QStringLiteral("保存(&S)"), QStringLiteral("删除(&D)")},
        {QStringLiteral("inputzhuanyeForm"), QStringLiteral("输入专业"), QStringLiteral("zhuanye"),
         QStringLiteral("zhuanyemingcheng"), QStringLiteral("专业名称："),
         QStringLiteral("专业名称"), QStringLiteral("保存"), QStringLiteral("删除")},
    };
    return lists;
}

// Compares exactly, including case, and returns null for an unknown name. "inputkebie" finds the
// third entry, whose table kebie also fills the category boxes of the material windows.
const ReferenceList* ReferenceList::byWindow(const QString& windowName)
{
    for (const ReferenceList& list : all())
        if (list.windowName == windowName)
            return &list;
    return nullptr;
}

ReferenceListForm::ReferenceListForm(const ReferenceList& list, QWidget* parent)
    : QWidget(parent), m_list(list)
{
    setObjectName(list.windowName);
    setWindowTitle(list.caption);
    AdminWindows::makeWindow(this, [this] { close(); });

    Label1 = new QLabel(list.label, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Command1 = new QPushButton(list.saveCaption, this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(list.deleteCaption, this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(QStringLiteral("退出"), this);
    Command3->setObjectName(QStringLiteral("Command3"));

    DataGrid1 = new DataGrid(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    DataGrid1->horizontalHeader()->setStretchLastSection(true);
    // The names under the list's own heading; the rows' ids stay out of sight.
    DataGrid1->setColumns({{list.heading, list.nameColumn}});

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Text1);
    layout->addLayout(buttons);
    layout->addWidget(DataGrid1, 1);
    resize(420, 460);

    // The table name comes from the fixed list above, never from input.
    m_rows = OpenRecordset(QStringLiteral("select * from ") + list.table +
                           QStringLiteral(" order by id"));
    DataGrid1->setRecordset(m_rows);

    connect(Command1, &QPushButton::clicked, this, &ReferenceListForm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ReferenceListForm::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QWidget::close);
    Text1->setFocus();
}

// The fields are set between AddNew and Update, so the new row is written whole, with an id made
// here. The box is then emptied and focused for typing the next name.
void ReferenceListForm::Command1_Click()
{
    m_rows->AddNew();
    m_rows->setField(QStringLiteral("id"), NewId());
    m_rows->setField(m_list.nameColumn, Text1->text());
    m_rows->Update();
    Text1->clear();
    Text1->setFocus();
}

void ReferenceListForm::Command2_Click()
{
    if (m_rows->RecordCount() == 0)
        return;
    const int row = DataGrid1->currentRow();
    // Read before the delete, because the error message needs the name afterwards. Without a
    // current row it stays empty, and valueAt is not called with -1.
    const QString name =
        row < 0 ? QString()
                : m_rows->valueAt(row, m_rows->columnIndex(m_list.nameColumn)).toString();
    try {
        // Caught by non-const reference below, since setRecord adds the name to the error before
        // its text is built.
        DataGrid1->deleteCurrentRow();
    } catch (DbError& error) {
        // Deleted or changed in another window or program since it was read.
        if (!name.isEmpty())
            error.setRecord(QStringLiteral("“%1”").arg(name));
        Messages::show(error.message(QStringLiteral("没有删除")), QString(),
                       Messages::Icon::Warning);
        // Reads the table again with the constructor's query, so the list shows its present state,
        // including what was changed elsewhere.
        m_rows = OpenRecordset(QStringLiteral("select * from ") + m_list.table +
                               QStringLiteral(" order by id"));
        // The query gave a new recordset object; the grid must get it too, or it would go on
        // working with the old one.
        DataGrid1->setRecordset(m_rows);
    }
}
