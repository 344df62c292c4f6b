#pragma once

#include "common/db/IncomingFile.h"
#include "common/ui/UnsavedChanges.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "系统设置": the installation's settings (the school's name, the addresses
// of the information pane, the passwords offered by the login and by the
// teacher-account window, the largest files taken in). Reached only with the
// right 系统管理. Closing it with changes not saved asks first.
class xitongshezhiForm : public QWidget
{
    Q_OBJECT

public:
    explicit xitongshezhiForm(QWidget* parent = nullptr);

    QLineEdit* xuexiaomingcheng = nullptr;      // the school's name
    QLineEdit* xinxiyedizhi = nullptr;          // the information page
    QLineEdit* lianwangtancedizhi = nullptr;    // the reachability probe
    QLineEdit* xinzhanghaochushimima = nullptr; // initial password of new accounts
    QLineEdit* guanliyuanchushimima = nullptr;  // the password the login window offers
    QCheckBox* kaoshiquanping = nullptr;        // the exam window full screen
    QSpinBox* zidongbeifenfenshu = nullptr;     // automatic daily backups kept (0: none)
    // The largest files taken in, in MB: pictures and photos, sounds, the
    // CSV or Excel files of an import, RTF pasted into a question.
    QSpinBox* tupianshangxian = nullptr;
    QSpinBox* shengyinshangxian = nullptr;
    QSpinBox* biaogeshangxian = nullptr;
    QSpinBox* rtfshangxian = nullptr;
    QPushButton* Command1 = nullptr; // "保存(&S)"
    QPushButton* Command2 = nullptr; // "退出"

    // Reads the stored values into the fields.
    void MyConndb();
    // "保存(&S)": checks the values and stores them all in one step.
    void Command1_Click();
    void Command2_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Command1_Click's work; true when the values were stored.
    bool save();
    // The limits' fields with the kind of file each one limits.
    QList<QPair<QSpinBox*, IncomingFile::Kind>> limitFields() const;

    UnsavedChanges::Snapshot m_saved;
};
