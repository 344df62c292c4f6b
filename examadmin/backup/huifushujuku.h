#pragma once

#include "examadmin/backup/BackupCheck.h"
#include "examadmin/backup/BackupFolder.h"

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// "恢复数据库": the backups of a folder with their dates; the chosen one is
// checked and its row counts shown; after a confirmation the database as it
// is now is backed up, and the backup is put in its place, all or nothing.
// Reached only with the right 系统管理.
class huifushujuku : public QWidget
{
    Q_OBJECT

public:
    explicit huifushujuku(QWidget* parent = nullptr);

    QLineEdit* beifenwenjianjia = nullptr; // the folder whose backups are listed
    QPushButton* Command3 = nullptr;       // "选择文件夹..."
    QTableWidget* beifenliebiao = nullptr; // the backups, newest first
    QLabel* xiangqing = nullptr;           // the chosen backup: date, check, counts
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Command1 = nullptr; // "恢复(&R)"
    QPushButton* Command2 = nullptr; // "退出"

    // Lists the backups of the folder (the default one at first).
    void MyConndb();
    // Checks the chosen backup and shows what it holds.
    void MyShowData();
    // "恢复(&R)": confirms, backs up the database as it is, restores.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    // The backup chosen in the list; empty when none.
    QString chosenPath() const;

private:
    bool closeOtherWindows();

    QList<BackupFolder::Entry> m_entries;
    QString m_checkedPath;
    BackupCheck m_check;
};
