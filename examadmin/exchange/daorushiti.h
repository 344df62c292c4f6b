#pragma once

#include "examadmin/exchange/QuestionExchange.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

// "导入试题": brings questions from a Moodle XML file or a GIFT text into
// one paper. Choosing the file shows which questions would be added and
// which are refused and why; "导入" then adds the accepted ones as new
// questions at the end of the paper, all in one step or none.
class daorushiti : public QWidget
{
    Q_OBJECT

public:
    explicit daorushiti(QWidget* parent = nullptr);

    // The paper the questions go into; set by the paper window before
    // MyConndb.
    QuestionExchange::Paper paper;

    QLabel* shijuan = nullptr;            // the paper
    QPushButton* xuanzewenjian = nullptr; // "选择文件..."
    QLabel* wenjian = nullptr;            // the file and what was read from it
    QTableWidget* jieshou = nullptr;      // questions to be added
    QTableWidget* jujue = nullptr;        // questions refused, with the reason
    QPushButton* daoru = nullptr;         // "导入(&I)"
    QPushButton* tuichu = nullptr;        // "ESC退出"

    // Shows the paper and forgets any file read for another one.
    void MyConndb();
    // Reads and checks the file, and shows the preview.
    void loadFile(const QString& path);

    void xuanzewenjian_Click();
    void daoru_Click();

    const QuestionExchange::Preview& preview() const { return m_preview; }

private:
    void showPreview();

    QString m_path;
    QuestionExchange::Preview m_preview;
};
