#pragma once

#include <QPointer>
#include <QPrintPreviewDialog>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextDocument;

// "输出试卷": turns a paper into a document for the word processor. The
// paper windows fill in the paper's id and title; the teacher may change the
// title and the instruction text, then generates the document, which is saved
// in the documents folder and opened with the desktop's word processor, or
// shows it in the print preview.
class printshijuan : public QWidget
{
    Q_OBJECT

public:
    explicit printshijuan(QWidget* parent = nullptr);
    ~printshijuan() override;

    QLineEdit* shijuanid = nullptr;
    QLineEdit* shijuanbiaoti = nullptr;
    QPlainTextEdit* shijuanshuoming = nullptr;
    QPushButton* Command1 = nullptr; // "开始生成Word格式试卷"
    QPushButton* Command3 = nullptr; // "打印预览"
    QPushButton* Command2 = nullptr; // "退出"

    // Builds the document, saves it under the paper's title and opens it.
    void Command1_Click();
    // Shows the same document in the print preview.
    void Command3_Click();

    // The path of the last document saved, empty before the first.
    QString lastDocument() const { return m_lastDocument; }
    QPrintPreviewDialog* preview() const { return m_preview; }

    // The folder documents are saved in: the user's documents folder unless
    // set here (tests).
    static QString documentFolder();
    static void setDocumentFolder(const QString& folder);

private:
    // The paper's document in doc; false (after the message) when the paper
    // has no questions.
    bool buildDocument(QTextDocument* doc);

    QString m_lastDocument;
    QPointer<QPrintPreviewDialog> m_preview;
};
