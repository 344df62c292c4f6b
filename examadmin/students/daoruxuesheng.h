#pragma once

#include "examadmin/students/StudentImport.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

// "导入学生": brings a roster saved from a spreadsheet as CSV into the
// student records. Choosing the file shows what would be added and what is
// refused and why; "导入" then adds all accepted rows in one step, or none.
// While rows are refused nothing is added unless they are left out on
// purpose ("跳过不能导入的行").
class daoruxuesheng : public QWidget
{
    Q_OBJECT

public:
    explicit daoruxuesheng(QWidget* parent = nullptr);

    QPushButton* xuanzewenjian = nullptr; // "选择文件..."
    QLabel* wenjian = nullptr;            // the file and what was read from it
    QTableWidget* jieshou = nullptr;      // rows to be added
    QTableWidget* jujue = nullptr;        // rows refused, with the reason
    QCheckBox* tiaoguo = nullptr;         // "跳过不能导入的行"
    QProgressBar* jindu = nullptr;
    QPushButton* daoru = nullptr;  // "导入"
    QPushButton* tuichu = nullptr; // "ESC退出"

    // Reads and checks the file, and shows the preview.
    void loadFile(const QString& path);

    void xuanzewenjian_Click();
    void daoru_Click();

    const StudentImport::Preview& preview() const { return m_preview; }

private:
    void showPreview();
    static QString nothingWritten();
    QString refusalText() const;

    QString m_path;
    StudentImport::Preview m_preview;
};
