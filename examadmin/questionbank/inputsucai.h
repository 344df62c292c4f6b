#pragma once

#include <QStringList>
#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeView;

// "素材": the import window of the material library. A folder tree beside
// the file list of the chosen folder; an entry clicked fills filename, and
// the file named there is stored as one item, or every selected entry of the
// list is stored as a batch under the chosen category.
class inputsucai : public QWidget
{
    Q_OBJECT

public:
    explicit inputsucai(QWidget* parent = nullptr);

    QTreeView* Dir1 = nullptr;       // the folder tree
    QListWidget* File1 = nullptr;    // the files of the chosen folder
    QComboBox* kebie = nullptr;      // "素材分类："
    QLineEdit* Text2 = nullptr;      // "素材描述："
    QLineEdit* filename = nullptr;   // the file to store
    QPushButton* Command1 = nullptr; // "保存单个素材(&S)"
    QPushButton* Command2 = nullptr; // "批量保存"
    QPushButton* Command3 = nullptr; // "退出"
    QPushButton* quxiao = nullptr;   // "取消", stops a batch
    QProgressBar* jindu = nullptr;   // a batch's progress

    // The folder whose files the list shows.
    QString folder() const { return m_folder; }
    // Shows the folder in the tree and its files in the list.
    void setFolder(const QString& path);

    void Command1_Click();
    void Command2_Click();
    // Stores the next file of a running batch (a timer calls it per file).
    void saveNextOfBatch();
    bool isBatchRunning() const { return m_batchIndex >= 0; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Scrolls the folder tree so that the chosen folder is in view.
    void showCurrentFolder();
    void fillFiles();
    void finishBatch();

    QFileSystemModel* m_folders = nullptr;
    QString m_folder;
    QStringList m_batch; // the selected entries of a running batch
    int m_batchIndex = -1;
    bool m_cancelled = false;
    int m_stored = 0;
    QStringList m_skipped; // "name：reason"
};
