#pragma once

#include <QTextEdit>

class QImage;
class Recordset;

// The rich-text field of question texts and choices. It holds an RTF
// document: it loads RTF files, saves complete RTF files (an empty field
// too), and gives the RTF of its selection. Pictures pasted from the
// clipboard or dropped on it become part of the document and are saved with
// it; RTF on the clipboard is pasted with its formats and pictures, and a
// copy puts RTF there for other fields and word processors.
class RichTextField : public QTextEdit
{
    Q_OBJECT

public:
    explicit RichTextField(QWidget* parent = nullptr);

    // Shows the RTF document of the file at path in place of what the field
    // showed. A file that is not RTF shows as plain text. False, with the
    // field unchanged, when the file cannot be read.
    bool loadFile(const QString& path);
    // Writes the content to path as a complete RTF document.
    bool saveFile(const QString& path) const;

    QByteArray textRtf() const;
    void setTextRtf(const QByteArray& rtf);

    // Shows nothing; a later save still writes a valid RTF document.
    void setEmpty();

    // Shows the RTF stored in a long binary column of the row's current
    // record, passed through the scratch file "a.rtf"; empty when the column
    // holds nothing.
    void loadColumn(Recordset& row, const QString& column);

    // Length of the plain text, each paragraph break counting one.
    int textLength() const;
    int selStart() const;
    int selLength() const;
    // Puts the cursor at position, selecting nothing.
    void setSelStart(int position);
    // Selects length characters from the selection's start.
    void setSelLength(int length);
    // The RTF document of the selected content.
    QByteArray selRtf() const;

    // Inserts a picture at the cursor, shown at its own size; a picture
    // wider than the page (Rtf::TextWidthPixels) is scaled down to the
    // page's width first.
    void insertPicture(const QImage& image);
    // Inserts the picture of the file at path. Empty when it was inserted;
    // otherwise the message why not (larger than the pictures' limit, which
    // is looked at before the file is read; unreadable; not a picture).
    QString insertPictureFile(const QString& path);

signals:
    // The content changed: the user edited it, or the program cleared or
    // loaded it.
    void changed();

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void replaceDocument(QTextDocument* doc);
    void insertDocument(const QTextDocument& doc);
    bool insertPictureFiles(const QMimeData* source);

    bool m_swapping = false;
};
