/*
 * Puts a question search panel into a window that can delete the question selected in its result.
 * The panel holds the result set and the grid; the window keeps no copy and asks for the results
 * at each click. The deletion goes through the panel's grid, after a confirmation.
 */
#include "examadmin/questionbank/chaxuntimu.h"

#include "common/db/DbError.h"
#include "common/ui/DataGrid.h"
#include "common/util/Messages.h"
#include "examadmin/questionbank/BankWidgets.h"
#include "examadmin/questionbank/QuestionSearchPanel.h"
#include "examadmin/shell/AdminWindows.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

chaxuntimu::chaxuntimu(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chaxuntimu"));
    setWindowTitle(QStringLiteral("查询题目"));
    AdminWindows::makeWindow(this, [this] { close(); });

    search = new QuestionSearchPanel(this);
    Command2 = BankWidgets::command("Command2", QStringLiteral("删除"), this);
    Command3 = BankWidgets::command("Command3", QStringLiteral("ESC退出"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search, 1);
    layout->addLayout(buttons);
    resize(900, 560);

    connect(Command2, &QPushButton::clicked, this, &chaxuntimu::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QWidget::close);
}

void chaxuntimu::Command2_Click()
{
    const RecordsetPtr found = search->results();
    // Three states end without a message: no result set, a set without rows, and a grid without a
    // current row.
    if (!found || found->RecordCount() == 0 || search->DataGrid1->currentRow() < 0)
        return;
    if (!Messages::ask(QStringLiteral("确认删除吗？")))
        return;
    try {
        // Goes through the grid so that the row deleted is the one it marks as current, the same
        // one tested above.
        search->DataGrid1->deleteCurrentRow();
    } catch (const DbError& error) {
        // Changed or deleted by someone else since the search: say so and
        // leave the list as it was.
        Messages::show(error.message(), QString(), Messages::Icon::Warning);
    }
}
