#pragma once

#include "common/db/Recordset.h"
#include "common/ui/UnsavedChanges.h"

#include <QHash>
#include <QImage>
#include <QWidget>

class DataGrid;
class DatePicker;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "输入学生资料": enters new students, one after the other, or edits one
// student that the student query loads, with his photo and the lists of his
// comments, rewards and penalties, and results.
class inputstudent : public QWidget
{
    Q_OBJECT

public:
    explicit inputstudent(QWidget* parent = nullptr);

    // The fields, named as the window names them.
    QLineEdit* id = nullptr;
    QLineEdit* myname = nullptr;
    QComboBox* xingbie = nullptr;
    DatePicker* shengri = nullptr;
    QComboBox* minzu = nullptr;
    QComboBox* nianji = nullptr;
    QComboBox* banji = nullptr;
    QComboBox* dangqianzhuangtai = nullptr;
    QComboBox* jiankangzhuangkuang = nullptr;
    QLineEdit* lianxidianhua = nullptr;
    QComboBox* jiguan = nullptr;
    QLineEdit* jiatingzhuzhi = nullptr;
    QLineEdit* youbian = nullptr;
    QComboBox* zhengzhimianmao = nullptr;
    QLineEdit* fuqinxingming = nullptr;
    QLineEdit* fuqindanwei = nullptr;
    QLineEdit* fuqinlianxidianhua = nullptr;
    QLineEdit* muqinxingming = nullptr;
    QLineEdit* muqindanwei = nullptr;
    QLineEdit* muqinlianxidianhua = nullptr;
    DatePicker* ruxueshijian = nullptr;
    QComboBox* ruxuezhuanye = nullptr;
    DatePicker* biyeshijian = nullptr;
    QComboBox* biyezhuanye = nullptr;
    QLineEdit* biyelunwentimu = nullptr;
    QLineEdit* biyelunwenchengji = nullptr;
    QLineEdit* biyezhenghao = nullptr;
    QPlainTextEdit* beizhu = nullptr;
    QLabel* Image1 = nullptr; // the photo box

    QGroupBox* pingyuFrame = nullptr;  // "评语"
    QGroupBox* jiangfaFrame = nullptr; // "奖罚情况"
    QGroupBox* chengjiFrame = nullptr; // "考试成绩"
    DataGrid* pingyuGrid = nullptr;
    DataGrid* jiangfaGrid = nullptr;
    DataGrid* chengjiGrid = nullptr;

    QPushButton* baocunxinshuju = nullptr; // "保存新数据(&S)"
    QPushButton* baocunxiugai = nullptr;   // "保存修改(&U)"
    QPushButton* zhaopian = nullptr;       // "照片图片文件..."
    QPushButton* lurupingyu = nullptr;     // "录入评语"
    QPushButton* lurujiangfa = nullptr;    // "录入奖罚"
    QPushButton* shuruchengji = nullptr;   // "输入非网上考试成绩"
    QPushButton* dayin = nullptr;          // "打印"
    QPushButton* tuichu = nullptr;         // "ESC退出"

    // Loads the student whose number is in `id` and switches to edit mode.
    void MyConndb();

    bool isEditMode() const { return m_editMode; }
    // The photo chosen and not yet saved (empty when none).
    QString filename() const { return m_filename; }
    // The picture the photo box shows (null when none).
    QImage photo() const { return m_photo; }

    void baocunxinshuju_Click();
    void baocunxiugai_Click();
    void zhaopian_Click();
    void lurupingyu_Click();
    void lurujiangfa_Click();
    void shuruchengji_Click();
    void dayin_Click();

    // Reads the comment, reward and result lists again.
    void rereadPingyu();
    void rereadJiangfa();
    void rereadChengji();

    // True when a field or the photo was changed since the student was
    // shown or saved.
    bool hasUnsavedChanges() const;

signals:
    // The student was stored (a new one or the loaded one changed).
    void studentSaved(const QString& id);

protected:
    // Closing (ESC退出, Esc, the frame) with unsaved changes asks first.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildFields(class QGridLayout* grid);
    QWidget* fieldWidget(const QString& name) const { return m_fields.value(name); }
    QVariant valueOf(const QString& name) const;
    void showValue(const QString& name, const QVariant& value);
    QVariantHash typedValues() const;
    void showPhoto(const QImage& image);
    void fillLists();
    void setEditMode(bool edit);
    bool saveInto(bool asNew);

    QHash<QString, QWidget*> m_fields; // by the field's name
    bool m_editMode = false;
    QString m_filename;
    QString m_picturename;
    QImage m_photo;
    RecordsetPtr m_student;
    RecordsetPtr m_pingyu;
    RecordsetPtr m_jiangfa;
    RecordsetPtr m_chengji;
    UnsavedChanges::Snapshot m_saved;
};
