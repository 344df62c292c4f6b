#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "备份数据库": a backup of the database into a chosen folder (the file
// through SQLite's online backup, the server through pg_dump), checked
// before it is called done. Exams go on meanwhile. Reached only with the
// right 系统管理.
class beifenshujuku : public QWidget
{
    Q_OBJECT

public:
    explicit beifenshujuku(QWidget* parent = nullptr);

    QLineEdit* beifenwenjianjia = nullptr; // the folder the backup goes into
    QPushButton* Command3 = nullptr;       // "选择文件夹..."
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* jieguo = nullptr;        // what the last backup made, or why it failed
    QPushButton* Command1 = nullptr; // "开始备份(&B)"
    QPushButton* Command2 = nullptr; // "退出"

    // Fills the folder with the default one beside the database.
    void MyConndb();
    // "开始备份(&B)": backs up and shows the checked counts.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
};
