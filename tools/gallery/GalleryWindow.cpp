/*
 * Puts four components side by side in one window: a grid of results beside an editable student
 * grid, a date picker, a rich-text field and a report preview. The constructor opens m_results
 * first, because the results grid, the label under the grids and the report all read that one
 * recordset. Each builder returns a group box without a parent, which the constructor's layout or
 * splitter then takes over. Row changes in the results grid come back through showCurrentRow,
 * which reads the name and score from the shared recordset. The database must be open and filled
 * before the window is constructed.
 */
#include "GalleryWindow.h"

#include "SampleData.h"

#include "common/db/Settings.h"
#include "common/rtf/RtfImage.h"
#include "common/rtf/RtfWriter.h"
#include "common/ui/DataGrid.h"
#include "common/ui/DatePicker.h"
#include "common/ui/ReportEngine.h"
#include "common/ui/ReportLayouts.h"
#include "common/ui/ReportPreview.h"
#include "common/ui/RichTextField.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QVBoxLayout>

namespace {

// The results window's grid columns.
QList<GridColumn> resultColumns()
{
    // Each pair is a caption and the field it shows. The field names have to match the columns
    // selected by SampleData::resultsQuery; the query also returns kaoshichengji.id, which gets no
    // column here.
    return {{QStringLiteral("学生id"), QStringLiteral("studentid")},
            {QStringLiteral("姓名"), QStringLiteral("name")},
            {QStringLiteral("试题目录id"), QStringLiteral("shitimuluid")},
            {QStringLiteral("试题描述"), QStringLiteral("shitimiaoshu")},
            {QStringLiteral("考试科目"), QStringLiteral("kaoshikemu")},
            {QStringLiteral("考试级别"), QStringLiteral("kaoshijibie")},
            {QStringLiteral("考试类型"), QStringLiteral("kaoshileixing")},
            {QStringLiteral("考试成绩"), QStringLiteral("kaoshichengji")},
            {QStringLiteral("考试人年级"), QStringLiteral("kaoshirennianji")},
            {QStringLiteral("考试人班级"), QStringLiteral("kaoshirenbanji")},
            {QStringLiteral("考试时间"), QStringLiteral("kaoshishijian")}};
}

// The title is what the user sees, while the name is the object name by which the box can be
// looked up. The box has no parent yet, so the caller must put it into a layout or splitter that
// will own it.
QGroupBox* box(const QString& title, const QString& name)
{
    auto* group = new QGroupBox(title);
    group->setObjectName(name);
    return group;
}

} // namespace

GalleryWindow::GalleryWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("gallery"));
    setWindowTitle(QStringLiteral("组件示例"));
    // The query ends in its where clause, so the order can simply be appended; the leading space
    // keeps the two apart. This must come before gridBox and reportBox, which hand m_results on.
    m_results = OpenRecordset(SampleData::resultsQuery() +
                              QStringLiteral(" order by kaoshichengji.studentid"));

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    // Spare height is shared 3 to 2 between the grids and the rich text; the date picker has no
    // stretch and keeps to its own height.
    leftLayout->addWidget(gridBox(), 3);
    leftLayout->addWidget(datePickerBox());
    leftLayout->addWidget(richTextBox(), 2);

    auto* splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(reportBox());
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    setCentralWidget(splitter);
    resize(1560, 960);
}

QWidget* GalleryWindow::gridBox()
{
    QGroupBox* group =
        box(QStringLiteral("数据表格 DataGrid：考试成绩"), QStringLiteral("gridBox"));
    auto* layout = new QVBoxLayout(group);
    m_grid = new DataGrid;
    m_grid->setObjectName(QStringLiteral("DataGrid1"));
    m_grid->setColumns(resultColumns());
    m_rowText = new QLabel;
    m_rowText->setObjectName(QStringLiteral("rowText"));
    // Connected before the recordset is set and moved, so that a row change raised by either step
    // reaches the label. The label has to exist by then, since showCurrentRow writes to it.
    connect(m_grid, &DataGrid::currentRowChanged, this, &GalleryWindow::showCurrentRow);
    m_grid->setRecordset(m_results);
    m_results->moveTo(2);

    // The students' own table, editable in place, to try the writing path.
    auto* students = new DataGrid;
    students->setObjectName(QStringLiteral("studentGrid"));
    students->setColumns({{QStringLiteral("学号"), QStringLiteral("id")},
                          {QStringLiteral("姓名"), QStringLiteral("name")},
                          {QStringLiteral("性别"), QStringLiteral("xingbie")},
                          {QStringLiteral("班级"), QStringLiteral("banji")},
                          {QStringLiteral("生日"), QStringLiteral("shengri")}});
    // This is a recordset of its own, separate from m_results, so moving or editing here does not
    // move the results grid's current row.
    students->setRecordset(OpenRecordset(QStringLiteral("select * from student order by id")));
    students->setEditable(true);

    auto* addRow = new QPushButton(QStringLiteral("新增学生"));
    addRow->setObjectName(QStringLiteral("addRow"));
    // The recordset is fetched from the grid at each click. The fields are set between AddNew,
    // which starts the row, and Update, which stores it.
    connect(addRow, &QPushButton::clicked, this, [students] {
        const RecordsetPtr rs = students->recordset();
        rs->AddNew();
        // The count is padded to four digits, so 61 gives 20240061, the same shape as the ids made
        // by SampleData::fill.
        rs->setField(QStringLiteral("id"),
                     QStringLiteral("2024%1").arg(rs->RecordCount(), 4, 10, QLatin1Char('0')));
        rs->setField(QStringLiteral("name"), QStringLiteral("新同学"));
        rs->Update();
    });
    auto* deleteRow = new QPushButton(QStringLiteral("删除当前学生"));
    deleteRow->setObjectName(QStringLiteral("deleteRow"));
    connect(deleteRow, &QPushButton::clicked, students, &DataGrid::deleteCurrentRow);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_rowText, 1);
    buttons->addWidget(addRow);
    buttons->addWidget(deleteRow);
    layout->addWidget(m_grid, 3);
    layout->addWidget(students, 2);
    layout->addLayout(buttons);
    return group;
}

// A negative row means that no row is current, and returning early keeps the fields from being
// read then. Rows count from zero, so row 0 is shown as 1. The argument serves only for that
// number: name and score come from wherever m_results stands, which must therefore be the same
// row.
void GalleryWindow::showCurrentRow(int row)
{
    if (row < 0) {
        m_rowText->setText(QStringLiteral("当前行：无"));
        return;
    }
    m_rowText->setText(QStringLiteral("当前行：%1　%2　成绩 %3")
                           .arg(row + 1)
                           .arg(m_results->Fields(QStringLiteral("name")).toString())
                           .arg(m_results->Fields(QStringLiteral("kaoshichengji")).toDouble()));
}

QWidget* GalleryWindow::datePickerBox()
{
    QGroupBox* group = box(QStringLiteral("日期选择 DatePicker"), QStringLiteral("datePickerBox"));
    auto* layout = new QFormLayout(group);
    m_picker = new DatePicker(QDate::currentDate());
    m_picker->setObjectName(QStringLiteral("kaoshiriqi"));
    // The label takes its first text from the picker's starting value; later texts come from
    // userChanged. Both places use the same date format and should be changed together.
    m_pickerText = new QLabel(QStringLiteral("考试时间：") +
                              m_picker->value().toString(QStringLiteral("yyyy/MM/dd")));
    m_pickerText->setObjectName(QStringLiteral("kaoshishijian"));
    connect(m_picker, &DatePicker::userChanged, this, [this](const QDate& date) {
        m_pickerText->setText(QStringLiteral("考试时间：") +
                              date.toString(QStringLiteral("yyyy/MM/dd")));
    });
    layout->addRow(QStringLiteral("开始："), m_picker);
    layout->addRow(QString(), m_pickerText);
    return group;
}

QWidget* GalleryWindow::richTextBox()
{
    // A question as the editor would store it: Chinese text, bold, a picture
    // and a table, written as RTF and read back into the field.
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("1. "), plain);
    cursor.insertText(QStringLiteral("下图中三角形ABC的面积是多少？"), bold);
    // The plain format is passed explicitly, because text inserted without a format would carry on
    // in bold.
    cursor.insertText(QStringLiteral("（单位：平方厘米）"), plain);
    cursor.insertBlock();
    QImage picture(220, 120, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the background is filled before drawing.
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the picture is handed to the document.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x1d, 0x4f, 0x91), 3));
        painter.drawPolygon(QPolygon({QPoint(20, 100), QPoint(200, 100), QPoint(80, 15)}));
        painter.drawText(QPoint(8, 114), QStringLiteral("B"));
        painter.drawText(QPoint(204, 114), QStringLiteral("C"));
        painter.drawText(QPoint(76, 12), QStringLiteral("A"));
    }
    cursor.insertImage(RtfImage::addImage(&doc, picture));
    cursor.insertBlock();
    QTextTable* table = cursor.insertTable(2, 3);
    const QStringList cells{QStringLiteral("边"),     QStringLiteral("底 BC"),
                            QStringLiteral("高"),     QStringLiteral("长度"),
                            QStringLiteral("9 厘米"), QStringLiteral("4 厘米")};
    // The list is laid out row by row: index 4, the 9 厘米 entry, goes to row 1, column 1, under the
    // 底 BC heading. Its length must stay at rows times columns.
    for (int i = 0; i < cells.size(); ++i)
        table->cellAt(i / 3, i % 3).firstCursorPosition().insertText(cells[i]);

    QGroupBox* group =
        box(QStringLiteral("富文本字段 RichTextField"), QStringLiteral("richTextBox"));
    auto* layout = new QVBoxLayout(group);
    auto* field = new RichTextField(group);
    field->setObjectName(QStringLiteral("richText"));
    // The field receives RTF text, not the document, which is gone when this function returns.
    field->setTextRtf(RtfWriter::write(&doc));
    layout->addWidget(field);
    return group;
}

QWidget* GalleryWindow::reportBox()
{
    QGroupBox* group = box(QStringLiteral("报表预览 chengjiReport"), QStringLiteral("reportBox"));
    auto* layout = new QVBoxLayout(group);
    ReportEngine report(ReportLayouts::chengjiReport(Settings::schoolName()));
    report.setLabel(QStringLiteral("title"), QStringLiteral("期中考试学生成绩表"));
    report.setLabel(QStringLiteral("date"),
                    QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    // Labels and rows are set before the preview is constructed from the engine.
    report.setRecordset(m_results);
    auto* preview = new ReportPreview(report, group);
    // Plain widget flags make the preview sit inside the group box instead of opening as a
    // separate window.
    preview->setWindowFlags(Qt::Widget);
    layout->addWidget(preview);
    return group;
}
