/*
 * Supplies the parts of a preview window: table() makes a read-only table selected by whole rows,
 * and layOut() stacks the file row, the accepted rows, the refused rows and the commands.
 */
#include "common/ui/ImportPreview.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ImportPreview {

QTableWidget* table(const char* name, QWidget* parent)
{
    auto* table = new QTableWidget(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// Installs the window's layout, so the window must not have one yet. first may be null and is then
// left out.
void layOut(QWidget* window, QWidget* first, QWidget* fileButton, QLabel* fileLabel,
            QTableWidget* accepted, const QString& acceptedCaption, QTableWidget* refused,
            const QString& refusedCaption, QLayout* commands)
{
    auto* top = new QHBoxLayout;
    top->addWidget(fileButton);
    top->addWidget(fileLabel, 1);
    auto framed = [window](const QString& caption, QWidget* content) {
        auto* box = new QGroupBox(caption, window);
        auto* l = new QVBoxLayout(box);
        l->addWidget(content);
        return box;
    };
    auto* layout = new QVBoxLayout(window);
    if (first)
        layout->addWidget(first);
    layout->addLayout(top);
    // The stretch factors 3 and 2 give the accepted rows the larger share of the height.
    layout->addWidget(framed(acceptedCaption, accepted), 3);
    layout->addWidget(framed(refusedCaption, refused), 2);
    layout->addLayout(commands);
}

} // namespace ImportPreview
