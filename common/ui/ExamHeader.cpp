/*
 * Builds the read-only fields from kFields and lays out those the caller lists, each beside its
 * caption. The Field enum indexes both kFields and m_fields, so the table's rows must stay in the
 * enum's order.
 */
#include "common/ui/ExamHeader.h"

#include "common/ui/ReadOnlyField.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

struct FieldText
{
    const char* name;
    const char* caption;
};

// By ExamHeader::Field.
const FieldText kFields[] = {
    {"shitimuluid", "试题目录ID"},
    {"shitimiaoshu", "试题描述"},
    {"kebie", "试题科目"},
    {"kaoshileixing", "考试类型"},
    {"kaoshifaqidanwei", "考试发起单位"},
    {"kaoshizhixingdanwei", "考试执行单位"},
    {"kaoshirenxuehao", "考试人学号"},
    {"kaoshirenxingming", "考试人姓名"},
    {"nianji", "考试人年级"},
    {"banji", "考试人班级"},
};

} // namespace

ExamHeader::ExamHeader(const QList<Field>& order, int perRow, QWidget* parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("Frame1"));
    for (const FieldText& text : kFields)
        m_fields << ReadOnlyField::make(this, text.name);
    ReadOnlyField::holdWholeIds(field(PaperNumber));
    ReadOnlyField::holdWholeIds(field(StudentNumber));
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < order.size(); ++i) {
        // Each field takes two grid columns, caption and then value: with perRow 3, entry 4 lands
        // in row 1 with its caption in column 2 and its value in column 3. perRow must not be 0.
        const int row = i / perRow;
        const int col = (i % perRow) * 2;
        auto* caption = new QLabel(QString::fromUtf8(kFields[order[i]].caption), this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(caption, row, col);
        grid->addWidget(field(order[i]), row, col + 1);
        grid->setColumnStretch(col + 1, 1);
    }
}
