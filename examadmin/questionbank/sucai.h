#pragma once

#include "common/db/Recordset.h"
#include "examadmin/questionbank/PicturePlacement.h"

#include <QImage>
#include <QWidget>

class DataGrid;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "素材": the browser of the material library. It finds items by category
// and description, shows the current item's description and picture inside a
// clipping frame, moves the picture, copies it to the clipboard for the
// question editor and deletes items. "添加素材" opens the import window.
class sucai : public QWidget
{
    Q_OBJECT

public:
    explicit sucai(QWidget* parent = nullptr);

    QCheckBox* Check1 = nullptr; // "主分类"
    QComboBox* zhufenlei = nullptr;
    QCheckBox* Check2 = nullptr; // "描述包含文字："
    QLineEdit* Text1 = nullptr;
    DataGrid* DataGrid1 = nullptr;
    QPlainTextEdit* miaoshu = nullptr;
    QFrame* Frame1 = nullptr;       // clips the picture
    QLabel* Image1 = nullptr;       // the picture
    QPushButton* chaxun = nullptr;  // "查询"
    QPushButton* tianjia = nullptr; // "添加素材"
    QPushButton* fuzhi = nullptr;   // "复制图片"
    QPushButton* shanchu = nullptr; // "删除"
    QPushButton* tuichu = nullptr;  // "退出"
    QPushButton* huifu = nullptr;   // "图片恢复原位"
    QPushButton* shangyi = nullptr; // "图片上移"
    QPushButton* xiayi = nullptr;   // "图片下移"
    QPushButton* zuoyi = nullptr;   // "图片左移"
    QPushButton* youyi = nullptr;   // "图片右移"

    void chaxun_Click();
    void tianjia_Click();
    void fuzhi_Click();
    void shanchu_Click();

    // The picture's offset in twips.
    const PicturePlacement& placement() const { return m_placement; }
    // The picture shown (null before the first).
    QImage shownPicture() const { return m_picture; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showItem();
    void placePicture();

    RecordsetPtr m_items;
    PicturePlacement m_placement;
    QImage m_picture;
};
