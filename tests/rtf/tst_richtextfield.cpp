/*
 * Drives a RichTextField through files, keys, selections, the clipboard and drag and drop. What
 * the field saves or hands out as RTF is mostly read back with RtfReader into a separate
 * QTextDocument, so the result is judged outside the field that made it. Change signals are
 * counted by a QSignalSpy created after the starting content is in place. The tests share one
 * temporary directory, and some reuse a file name, so a test writes its file before it reads it.
 */
#include "RtfTestSupport.h"

#include "common/rtf/RtfReader.h"
#include "common/ui/RichTextField.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using namespace RtfTest;

namespace {

// QVERIFY returns from this helper alone: a failure marks the test as failed, but the caller's
// next line still runs. The file is closed when the function ends, so the data is on disk for the
// caller.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QString textOfRtf(const QByteArray& rtf)
{
    QTextDocument doc;
    RtfReader::read(rtf, &doc);
    return plainText(doc);
}

} // namespace

class tst_richtextfield : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void loadFileReplacesContent();
    void loadFileErrors();
    void loadAndSaveKeepText_data();
    void loadAndSaveKeepText();
    void setEmpty();
    void changeNotification();
    void lengthAndSelection();
    void selectionRtf();
    void readOnly();
    void pastePictureFromClipboard();
    void dropPictureFile();
    void copyAndPasteBetweenFields();

private:
    // Lives as long as the test object and is deleted with it. path() only joins names and creates
    // nothing.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
};

void tst_richtextfield::init()
{
    QVERIFY(m_dir.isValid());
}

void tst_richtextfield::loadFileReplacesContent()
{
    // Each \' is followed by one byte in hex, and in code page 936 two bytes make one of these
    // characters: d6 d0 is 中 and ce c4 is 文.
    writeFile(path(QStringLiteral("a.rtf")),
              "{\\rtf1\\ansi\\ansicpg936 {\\b \\'d6\\'d0\\'ce\\'c4}\\par}");
    writeFile(path(QStringLiteral("b.rtf")), "{\\rtf1 second}");
    RichTextField field;
    field.setPlainText(QStringLiteral("old"));
    QVERIFY(field.loadFile(path(QStringLiteral("a.rtf"))));
    // The closing \par must not leave an empty line behind the text.
    QCOMPARE(field.toPlainText(), QString::fromUtf8("中文"));
    QVERIFY(formatAt(*field.document(), QString::fromUtf8("中文")).fontWeight() >= QFont::Bold);
    QVERIFY(field.loadFile(path(QStringLiteral("b.rtf"))));
    // The exact match shows that the second load replaced the first instead of adding to it.
    QCOMPARE(field.toPlainText(), QStringLiteral("second"));
}

void tst_richtextfield::loadFileErrors()
{
    RichTextField field;
    field.setPlainText(QStringLiteral("kept"));
    // A failed load returns false and must leave the present text alone. This name is not written
    // by any test here.
    QVERIFY(!field.loadFile(path(QStringLiteral("missing.rtf"))));
    QCOMPARE(field.toPlainText(), QStringLiteral("kept"));

    // A file that is not RTF shows as text; an empty one as nothing.
    writeFile(path(QStringLiteral("plain.txt")),
              QByteArray("plain ") + QString::fromUtf8("文字").toUtf8());
    QVERIFY(field.loadFile(path(QStringLiteral("plain.txt"))));
    QCOMPARE(field.toPlainText(), QString::fromUtf8("plain 文字"));
    writeFile(path(QStringLiteral("empty.rtf")), QByteArray());
    // An empty file counts as a successful load, unlike a missing one.
    QVERIFY(field.loadFile(path(QStringLiteral("empty.rtf"))));
    QCOMPARE(field.textLength(), 0);
}

void tst_richtextfield::loadAndSaveKeepText_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("pictures");
    QTest::newRow("LibreOffice question") << "lo-question.rtf" << 1;
    QTest::newRow("pandoc formats") << "pandoc-formats.rtf" << 0;
}

void tst_richtextfield::loadAndSaveKeepText()
{
    QFETCH(QString, fixture);
    QFETCH(int, pictures);
    RichTextField field;
    QVERIFY(field.loadFile(QStringLiteral(RTF_FIXTURES "/") + fixture));
    QVERIFY(field.saveFile(path(QStringLiteral("saved.rtf"))));
    const QByteArray saved = readFile(path(QStringLiteral("saved.rtf")));
    QVERIFY(RtfReader::isRtf(saved));
    QTextDocument again;
    QVERIFY(RtfReader::read(saved, &again));
    // Compares with what the field holds, not with the fixture's source, so this checks the save
    // and the reading back, not the first load.
    QCOMPARE(plainText(again), plainText(*field.document()));
    QCOMPARE(images(again).size(), pictures);
}

void tst_richtextfield::setEmpty()
{
    RichTextField field;
    QVERIFY(field.loadFile(QStringLiteral(RTF_FIXTURES "/lo-question.rtf")));
    // Created after the load, so only the signal from setEmpty() is counted. The fixture brings a
    // picture, so the check for none below has something to catch.
    QSignalSpy changed(&field, &RichTextField::changed);
    field.setEmpty();
    QCOMPARE(field.textLength(), 0);
    QVERIFY(images(*field.document()).isEmpty());
    QVERIFY(changed.count() >= 1);
    QVERIFY(field.saveFile(path(QStringLiteral("empty.rtf"))));
    const QByteArray saved = readFile(path(QStringLiteral("empty.rtf")));
    // An empty field still saves a complete RTF document, not a file without bytes.
    QVERIFY(saved.size() >= 8);
    QVERIFY(RtfReader::isRtf(saved));
    QCOMPARE(textOfRtf(saved), QString());
}

void tst_richtextfield::changeNotification()
{
    RichTextField field;
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QSignalSpy changed(&field, &RichTextField::changed);
    QTest::keyClicks(&field, QStringLiteral("ab"));
    // One signal per typed character. The later counts build on this: 3 after clearing, 4 after
    // the load, 5 after the last key.
    QCOMPARE(changed.count(), 2);
    field.setEmpty();
    QCOMPARE(changed.count(), 3);
    // A load is one change, however long the document.
    writeFile(path(QStringLiteral("long.rtf")),
              "{\\rtf1 " + QByteArray("word ").repeated(1000) + "\\par more}");
    QVERIFY(field.loadFile(path(QStringLiteral("long.rtf"))));
    QCOMPARE(changed.count(), 4);
    // The field keeps working on the loaded document.
    QTest::keyClick(&field, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End has put the cursor behind "more"; without it the mark would land wherever the load
    // left the cursor.
    QTest::keyClicks(&field, QStringLiteral("!"));
    QCOMPARE(changed.count(), 5);
    QVERIFY(field.toPlainText().endsWith(QLatin1String("more!")));
}

void tst_richtextfield::lengthAndSelection()
{
    RichTextField field;
    field.setPlainText(QString::fromUtf8("中文\nabc"));
    // Two characters, one for the paragraph break and three letters make 6.
    QCOMPARE(field.textLength(), 6);
    field.setSelStart(1);
    QCOMPARE(field.selStart(), 1);
    QCOMPARE(field.selLength(), 0);
    // From position 1, three positions cover 文, the paragraph break and "a". selectedText() gives
    // the break as U+2029, not as '\n'.
    field.setSelLength(3);
    QCOMPARE(field.selStart(), 1);
    QCOMPARE(field.selLength(), 3);
    QCOMPARE(field.textCursor().selectedText(),
             QString(QString::fromUtf8("文") + QChar::ParagraphSeparator + QStringLiteral("a")));
    field.setSelLength(100); // clamped to the text
    // From position 1 only 6 - 1 = 5 positions remain.
    QCOMPARE(field.selLength(), 5);
    field.setSelStart(-4);
    QCOMPARE(field.selStart(), 0);
}

void tst_richtextfield::selectionRtf()
{
    RichTextField field;
    field.setTextRtf("{\\rtf1\\ansi\\ansicpg936 skip {\\b \\'d6\\'d0\\'ce\\'c4} skip}");
    // "skip " takes positions 0 to 4, so the bold word starts at 5 and is two characters long.
    field.setSelStart(5);
    field.setSelLength(2);
    const QByteArray part = field.selRtf();
    QTextDocument doc;
    // The selection comes as a complete RTF document that can be read by itself, with the bold
    // format kept.
    QVERIFY(RtfReader::read(part, &doc));
    QCOMPARE(plainText(doc), QString::fromUtf8("中文"));
    QVERIFY(formatAt(doc, QString::fromUtf8("中文")).fontWeight() >= QFont::Bold);

    // The whole content: start 0, length the plain-text length.
    field.setSelStart(0);
    field.setSelLength(field.textLength());
    QCOMPARE(textOfRtf(field.selRtf()), field.toPlainText());
}

void tst_richtextfield::readOnly()
{
    RichTextField field;
    field.setPlainText(QStringLiteral("fixed"));
    field.setReadOnly(true);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QSignalSpy changed(&field, &RichTextField::changed);
    QTest::keyClicks(&field, QStringLiteral("typed"));
    // Fills the clipboard first, so that paste() has something a writable field would insert.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    field.paste();
    QCOMPARE(field.toPlainText(), QStringLiteral("fixed"));
    QCOMPARE(changed.count(), 0);
}

void tst_richtextfield::pastePictureFromClipboard()
{
    RichTextField field;
    field.setPlainText(QStringLiteral("picture: "));
    // setPlainText() leaves the cursor at the start; this puts the picture behind the text.
    field.moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setImage(testImage(40, 20));
    field.paste();
    QCOMPARE(images(*field.document()).size(), 1);
    QVERIFY(field.saveFile(path(QStringLiteral("picture.rtf"))));
    const QByteArray saved = readFile(path(QStringLiteral("picture.rtf")));
    QVERIFY(saved.contains("\\pngblip"));
    QTextDocument doc;
    QVERIFY(RtfReader::read(saved, &doc));
    const QList<QTextImageFormat> found = images(doc);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].width(), 40.0);
    const QImage image = imageOf(doc, found[0]);
    QCOMPARE(image.size(), QSize(40, 20));
    // Column 5 lies in the red half, columns 0 to 19, so the pixels survived the round trip and
    // not just the size.
    QCOMPARE(image.pixelColor(5, 5), QColor(255, 0, 0));
}

void tst_richtextfield::dropPictureFile()
{
    const QString file = path(QStringLiteral("drop.png"));
    writeFile(file, pngBytes(testImage(30, 10)));
    RichTextField field;
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QMimeData mime;
    // The data holds a file address and no image, so the field has to read the file itself.
    mime.setUrls({QUrl::fromLocalFile(file)});
    const QPoint at = field.viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // A scroll area takes drag events through its viewport. sendEvent() delivers at once, so the
    // picture can be looked for right after the drop.
    QCoreApplication::sendEvent(field.viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field.viewport(), &drop);
    const QList<QTextImageFormat> found = images(*field.document());
    QCOMPARE(found.size(), 1);
    QCOMPARE(imageOf(*field.document(), found[0]).size(), QSize(30, 10));
    QVERIFY(field.textRtf().contains("\\pngblip"));
}

void tst_richtextfield::copyAndPasteBetweenFields()
{
    RichTextField from;
    from.setPlainText(QString::fromUtf8("图："));
    from.moveCursor(QTextCursor::End);
    from.insertPicture(testImage(40, 20));
    from.selectAll();
    from.copy();
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/rtf")));

    RichTextField to;
    to.paste();
    // The plain text includes the object replacement character standing for a picture, so this
    // also compares where the picture sits.
    QCOMPARE(to.toPlainText(), from.toPlainText());
    const QList<QTextImageFormat> found = images(*to.document());
    QCOMPARE(found.size(), 1);
    QCOMPARE(imageOf(*to.document(), found[0]).size(), QSize(40, 20));
}

QTEST_MAIN(tst_richtextfield)
#include "tst_richtextfield.moc"
