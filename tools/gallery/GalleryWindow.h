#pragma once

#include "common/db/Recordset.h"

#include <QMainWindow>

class DataGrid;
class DatePicker;
class QLabel;

// One window that shows each component with sample content: the grid over
// the sample results, a date picker, the spot of the rich-text field and the
// preview of the results report.
class GalleryWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit GalleryWindow(QWidget* parent = nullptr);

private:
    QWidget* gridBox();
    QWidget* datePickerBox();
    QWidget* richTextBox();
    QWidget* reportBox();
    void showCurrentRow(int row);

    RecordsetPtr m_results;
    DataGrid* m_grid = nullptr;
    QLabel* m_rowText = nullptr;
    DatePicker* m_picker = nullptr;
    QLabel* m_pickerText = nullptr;
};
