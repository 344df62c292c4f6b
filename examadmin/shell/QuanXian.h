#pragma once

#include "common/db/Recordset.h"

#include <QList>
#include <QWidget>

class DataGrid;
class QCheckBox;
class QPushButton;

// "权限管理": the rights of each teacher account. The boxes show the rights
// of the grid's current teacher; every change of a box is stored at once in
// that teacher's qx. Changes take effect at the teacher's next login.
class QuanXian : public QWidget
{
    Q_OBJECT

public:
    explicit QuanXian(QWidget* parent = nullptr);

    DataGrid* DataGrid1 = nullptr;
    QList<QCheckBox*> Check1; // 考题管理 学生管理 员工设置 后台管理 系统管理 考场监控
    QPushButton* Command1 = nullptr; // "读取权限"
    QPushButton* Command2 = nullptr; // "保存权限"
    QPushButton* Command3 = nullptr; // "退出"

    // Reads the current teacher's rights into the boxes. Each box whose
    // state changes stores the rights, as a click would.
    void readRights();
    // Stores the boxes into the current teacher's qx.
    void saveRights();

private:
    void openList(int row);

    RecordsetPtr m_teachers;
};
