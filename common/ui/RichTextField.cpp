/*
 * Edits a rich text whose stored form is RTF, converting at the edges: RtfReader fills a
 * QTextDocument on load and paste, RtfWriter turns the document or a range of it back into RTF on
 * save and copy. A load builds a fresh document and swaps it in through replaceDocument(), which
 * announces one change for the whole swap. Pasted and dropped data is tried as RTF, then as an
 * image, then as picture files, and last by QTextEdit's own rules. All pictures except those
 * inside pasted RTF pass through insertPicture(), which limits their width.
 */
#include "RichTextField.h"

#include "common/db/FieldTransfer.h"
#include "common/db/IncomingFile.h"
#include "common/rtf/RtfImage.h"
#include "common/rtf/RtfReader.h"
#include "common/rtf/RtfUnits.h"
#include "common/rtf/RtfWriter.h"

#include "common/util/Messages.h"
#include "common/util/ScratchDir.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QSaveFile>
#include <QTextDocumentFragment>
#include <QUrl>

namespace {

// Clipboard formats under which word processors offer RTF.
const char* const RtfMimeTypes[] = {"text/rtf", "application/rtf", "text/richtext"};

// Tries the formats in the order of the list and checks the bytes themselves: data that is offered
// as RTF but does not look like it is passed over, and the next format gets its turn. An empty
// result means no usable RTF.
QByteArray rtfFrom(const QMimeData* source)
{
    for (const char* type : RtfMimeTypes) {
        const QString name = QLatin1String(type);
        if (source->hasFormat(name)) {
            const QByteArray data = source->data(name);
            if (RtfReader::isRtf(data))
                return data;
        }
    }
    return {};
}

} // namespace

RichTextField::RichTextField(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    QFont font = this->font();
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(12);
    setFont(font);
    // The document gets the font as well as the widget; setTextRtf() later gives font() to each
    // new document, so text without a font of its own looks the same after a load.
    document()->setDefaultFont(font);
    connect(this, &QTextEdit::textChanged, this, [this] {
        // While replaceDocument() swaps documents, textChanged is not passed on; it emits
        // changed() itself once the swap is complete.
        if (!m_swapping)
            emit changed();
    });
}

bool RichTextField::loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    setTextRtf(file.readAll());
    return true;
}

bool RichTextField::saveFile(const QString& path) const
{
    // QSaveFile writes to a temporary file and puts it in place only in commit(). A failed write
    // makes commit() return false and leaves an earlier file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(textRtf());
    return file.commit();
}

QByteArray RichTextField::textRtf() const
{
    return RtfWriter::write(document());
}

void RichTextField::setTextRtf(const QByteArray& rtf)
{
    // The field as parent is what marks the document as the field's own, which replaceDocument()
    // looks for when this document is swapped out in turn.
    auto* doc = new QTextDocument(this);
    doc->setDefaultFont(font());
    RtfReader::readOrPlainText(rtf, doc);
    replaceDocument(doc);
}

void RichTextField::replaceDocument(QTextDocument* doc)
{
    // The first document belongs to the editor, which deletes it on the
    // swap; those the field made it deletes itself.
    QTextDocument* old = document();
    // Asked before the swap, because the editor may delete its first document in setDocument() and
    // old must not be touched after that. A document of the field's own is deleted only after the
    // swap, when the editor no longer uses it.
    const bool ours = old->parent() == this;
    m_swapping = true;
    setDocument(doc);
    m_swapping = false;
    if (ours)
        delete old;
    emit changed();
}

void RichTextField::setEmpty()
{
    clear();
    // clear() keeps the current character format when the cursor already stands at the start, so
    // without this the next typed text could still come out bold, for example.
    setCurrentCharFormat(QTextCharFormat());
}

int RichTextField::textLength() const
{
    // Qt counts the final paragraph mark too, so an empty document has a characterCount() of 1 and
    // a length of 0 here.
    return document()->characterCount() - 1;
}

int RichTextField::selStart() const
{
    return textCursor().selectionStart();
}

int RichTextField::selLength() const
{
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void RichTextField::setSelStart(int position)
{
    QTextCursor c = textCursor();
    c.setPosition(qBound(0, position, textLength()));
    setTextCursor(c);
}

void RichTextField::setSelLength(int length)
{
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    c.setPosition(start);
    // The first setPosition() drops the old selection and sets the anchor at its start; this one
    // moves only the cursor. In a text of length 10 with the start at 8, a length of 5 stops at 10
    // and selects 2 characters; a negative length selects nothing.
    c.setPosition(qBound(start, start + qMax(0, length), textLength()), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QByteArray RichTextField::selRtf() const
{
    const QTextCursor c = textCursor();
    return RtfWriter::writeRange(document(), c.selectionStart(), c.selectionEnd());
}

void RichTextField::insertPicture(const QImage& image)
{
    if (image.isNull())
        return;
    // A picture wider than the page is stored at the page's width, so that
    // a photograph does not carry millions of pixels nobody sees.
    const QImage fitted = image.width() > Rtf::TextWidthPixels
                              ? image.scaledToWidth(Rtf::TextWidthPixels, Qt::SmoothTransformation)
                              : image;
    textCursor().insertImage(RtfImage::addImage(document(), fitted));
}

// Decides whether a paste or drop is accepted at all, so it has to admit every kind that
// insertFromMimeData() handles. One local picture file among the URLs is enough.
bool RichTextField::canInsertFromMimeData(const QMimeData* source) const
{
    if (source->hasImage() || !rtfFrom(source).isEmpty())
        return true;
    if (source->hasUrls()) {
        for (const QUrl& url : source->urls()) {
            if (url.isLocalFile() && !QImageReader::imageFormat(url.toLocalFile()).isEmpty())
                return true;
        }
    }
    return QTextEdit::canInsertFromMimeData(source);
}

void RichTextField::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly())
        return;
    // RTF comes before the image: when the clipboard offers both, the text with its formats is
    // pasted and not a picture of it.
    const QByteArray rtf = rtfFrom(source);
    if (!rtf.isEmpty()) {
        // The size is checked before any parsing. A document over the limit is refused whole, with
        // no fallback to another format on the clipboard.
        const QString tooLarge = IncomingFile::tooLarge(rtf.size(), IncomingFile::Kind::Rtf);
        if (!tooLarge.isEmpty()) {
            Messages::show(QStringLiteral("剪贴板上的 RTF 文档") + tooLarge +
                               QStringLiteral("，没有粘贴。"),
                           QString(), Messages::Icon::Warning);
            return;
        }
        QTextDocument doc;
        RtfReader::read(rtf, &doc);
        insertDocument(doc);
        return;
    }
    if (source->hasImage()) {
        insertPicture(qvariant_cast<QImage>(source->imageData()));
        return;
    }
    // True also when the files were pictures but were refused, so the default paste does not run
    // after the message.
    if (insertPictureFiles(source))
        return;
    QTextEdit::insertFromMimeData(source);
}

QString RichTextField::insertPictureFile(const QString& path)
{
    const IncomingFile::Contents file = IncomingFile::read(path, IncomingFile::Kind::Picture);
    if (!file.problem.isEmpty())
        return file.problem;
    QImage image = QImage::fromData(file.bytes);
    if (image.isNull()) // a format told only by the file's ending
        image = QImage::fromData(file.bytes, QFileInfo(path).suffix().toLatin1().constData());
    if (image.isNull())
        return QStringLiteral("无法读取图片文件：") + path;
    insertPicture(image);
    return {};
}

// Returns whether the data held any local picture file, not whether one was inserted. URLs of
// other kinds are skipped: a photo dropped together with a text file inserts the photo alone.
bool RichTextField::insertPictureFiles(const QMimeData* source)
{
    bool inserted = false;
    for (const QUrl& url : source->urls()) {
        if (!url.isLocalFile() || QImageReader::imageFormat(url.toLocalFile()).isEmpty())
            continue;
        // A refused file is reported, and not pasted as a link either.
        const QString problem = insertPictureFile(url.toLocalFile());
        if (!problem.isEmpty())
            Messages::show(problem, QString(), Messages::Icon::Warning);
        inserted = true;
    }
    return inserted;
}

// A fragment carries text and formats but refers to its pictures by name, so the pictures must be
// in the field's document before the fragment is inserted.
void RichTextField::insertDocument(const QTextDocument& doc)
{
    // The pictures' resources come along under their own (unique) names.
    RtfImage::copyResources(&doc, &doc, document());
    textCursor().insertFragment(QTextDocumentFragment(&doc));
}

QMimeData* RichTextField::createMimeDataFromSelection() const
{
    // The editor's own mime data lists a fixed set of formats, so the
    // selection is offered here as RTF, HTML and plain text.
    const QTextDocumentFragment fragment(textCursor());
    auto* data = new QMimeData;
    // text/rtf is the first format that rtfFrom() looks for, so a copy from one field to another
    // travels as RTF.
    data->setData(QStringLiteral("text/rtf"), selRtf());
    data->setHtml(fragment.toHtml());
    data->setText(fragment.toPlainText());
    return data;
}

void RichTextField::loadColumn(Recordset& row, const QString& column)
{
    const QString path = ScratchDir::file(QStringLiteral("a.rtf"));
    // The scratch file is reused by each call, which works because loadFile() reads it completely
    // before returning. Without a stored text the field is emptied, so that the previous record's
    // text does not stay on show.
    if (FieldToFile(row, column, path))
        loadFile(path);
    else
        setEmpty();
}
