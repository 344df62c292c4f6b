/*
 * Turns a paper's id, title and instruction text into a QTextDocument and either saves it as an
 * ODT file or shows it in a print preview. Both buttons go through buildDocument, which reports
 * its own failures, so its callers simply stop when it returns false. Saving needs the document
 * only until the file is written, while the preview paints from it later and therefore has to keep
 * it alive. The target folder is held in one static string shared by all windows of this class.
 */
#include "examadmin/grading/printshijuan.h"

#include "common/db/DbError.h"
#include "common/ui/DocumentOpener.h"
#include "common/util/Messages.h"
#include "examadmin/grading/ShijuanDocument.h"
#include "examadmin/shell/AdminWindows.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The string is created on first use and handed out by reference, so the setter can assign through
// it. Empty means that no folder has been set.
QString& folderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

printshijuan::printshijuan(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("printshijuan"));
    setWindowTitle(QStringLiteral("输出试卷"));
    AdminWindows::makeWindow(this, [this] { close(); });

    shijuanid = new QLineEdit(this);
    shijuanid->setObjectName(QStringLiteral("shijuanid"));
    shijuanbiaoti = new QLineEdit(this);
    shijuanbiaoti->setObjectName(QStringLiteral("shijuanbiaoti"));
    shijuanshuoming = new QPlainTextEdit(this);
    shijuanshuoming->setObjectName(QStringLiteral("shijuanshuoming"));
    shijuanshuoming->setPlainText(ShijuanDocument::defaultInstructions());
    // Otherwise Tab would type a tab character into the instructions and the keyboard could not
    // leave the box that way.
    shijuanshuoming->setTabChangesFocus(true);

    Command1 = new QPushButton(QStringLiteral("开始生成Word格式试卷"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command3 = new QPushButton(QStringLiteral("打印预览"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command2 = new QPushButton(QStringLiteral("退出"), this);
    Command2->setObjectName(QStringLiteral("Command2"));

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("试卷ID："), shijuanid);
    fields->addRow(QStringLiteral("试卷标题："), shijuanbiaoti);
    fields->addRow(QStringLiteral("试卷说明："), shijuanshuoming);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command3);
    buttons->addWidget(Command2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    // The instruction box is left out of this list, because there Enter has to start a new line.
    AdminWindows::enterMovesFocus({shijuanid, shijuanbiaoti});
    connect(Command1, &QPushButton::clicked, this, &printshijuan::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &printshijuan::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
}

printshijuan::~printshijuan() = default;

// The folder set by setDocumentFolder wins, then the system's documents folder. The home folder
// serves when Qt knows no documents location and returns an empty string.
QString printshijuan::documentFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

void printshijuan::setDocumentFolder(const QString& folder)
{
    // Setting an empty string brings the system's documents folder back.
    folderOverride() = folder;
}

// False covers two cases, a database error and a paper with no questions, and each has already
// shown its message.
bool printshijuan::buildDocument(QTextDocument* doc)
{
    int questions = 0;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            questions =
                ShijuanDocument::build(doc, shijuanid->text().trimmed(), shijuanbiaoti->text(),
                                       shijuanshuoming->toPlainText());
        } catch (const DbError& error) {
            // Override cursors stack up, so each set needs one restore on either way out. Here it
            // comes before the message, so that the user doesn't face a wait cursor while having
            // to press a button.
            QApplication::restoreOverrideCursor();
            Messages::show(error.message(), QString(), Messages::Icon::Warning);
            return false;
        }
        QApplication::restoreOverrideCursor();
    }
    if (questions == 0) {
        Messages::show(QStringLiteral("没有该试卷的题目！"));
        return false;
    }
    return true;
}

void printshijuan::Command1_Click()
{
    // Lives on the stack because nothing uses the document after writeOdt has returned.
    QTextDocument doc;
    if (!buildDocument(&doc))
        return;
    const QString folder = documentFolder();
    QDir().mkpath(folder);
    const QString path = ShijuanDocument::newDocumentPath(folder, shijuanbiaoti->text());
    const QString failure = ShijuanDocument::writeOdt(doc, path);
    if (!failure.isEmpty()) {
        Messages::show(QStringLiteral("试卷文档无法保存到") + QDir::toNativeSeparators(path) +
                           QStringLiteral("：") + failure,
                       QString(), Messages::Icon::Warning);
        return;
    }
    // Recorded before the file is opened: it has been saved even when no program can be found to
    // show it.
    m_lastDocument = path;
    if (!DocumentOpener::open(path))
        Messages::show(QStringLiteral("试卷文档已保存为") + QDir::toNativeSeparators(path) +
                       QStringLiteral("，但没有找到可以打开它的文字处理程序。"));
}

void printshijuan::Command3_Click()
{
    // On the heap because the preview asks for pages after this method has returned. The window is
    // only its first parent, until the dialog exists.
    auto* doc = new QTextDocument(this);
    if (!buildDocument(doc)) {
        delete doc;
        return;
    }
    // Reached only with a new document ready, so a failed build leaves an earlier preview open.
    // Closing also deletes that dialog, and the QPointer then turns null by itself.
    if (m_preview)
        m_preview->close();
    auto* printer = new QPrinter(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    auto* dialog = new QPrintPreviewDialog(printer, this);
    dialog->setObjectName(QStringLiteral("printshijuanPreview"));
    dialog->setWindowTitle(QStringLiteral("打印预览 - ") + shijuanbiaoti->text());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // From here the document is deleted together with the dialog that paints it.
    doc->setParent(dialog);
    // The preview emits this whenever it needs its pages again, for example after a change of page
    // size, so the document is printed anew to the printer passed in.
    connect(dialog, &QPrintPreviewDialog::paintRequested, doc,
            [doc](QPrinter* target) { doc->print(target); });
    // QPrintPreviewDialog does not own a printer handed to it, and QPrinter is no QObject that
    // could have a parent. The destroyed signal comes after the dialog's own destructor has run,
    // so the dialog never outlives the printer it uses.
    connect(dialog, &QObject::destroyed, this, [printer] { delete printer; });
    m_preview = dialog;
    dialog->resize(900, 700);
    dialog->open();
}
