/*
 * Checks how a stored paper becomes an ODF text document: which questions enter, their order and
 * numbers, the formats, the file name and the refusal to overwrite. Most tests fill a new
 * TestDatabase, let ShijuanDocument::build write into a QTextDocument and compare its blocks. The
 * twelve-question test carries on through newDocumentPath and writeOdt, then reads the file back
 * by two routes: LibreOffice's text export for the lines, and unzip for pictures, fonts and frame
 * sizes. The tests of file names and overwriting work on temporary folders and never call build.
 */
#include "LibraryFixture.h"
#include "TestDatabase.h"

#include "examadmin/grading/ShijuanDocument.h"

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QXmlStreamReader>

using namespace LibraryFixture;

// The document of a paper, checked in the built text document and, once,
// read back by LibreOffice from the written file.
class tst_shijuandocument : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void twelveQuestionsReadBackByLibreOffice();
    void paperWithoutQuestionsGivesNothing();
    void goneQuestionsAreLeftOutWithoutGap();
    void emptyChoicesAddNothing();
    void titleAndInstructionFormats();
    void newDocumentPath_data();
    void newDocumentPath();
    void writingNeverReplacesAFile();

private:
    // Replaced before each test and data row, so the tests can reuse the same paper id without
    // meeting one another's questions.
    std::unique_ptr<TestDatabase> m_db;
};

namespace {

const QString Paper = QStringLiteral("202612130001");

// The twelve questions' ids and positions: the paper order (by paixu) is
// not the order of the ids.
const QList<QPair<QString, double>> Twelve{
    {QStringLiteral("Q01"), 70}, {QStringLiteral("Q02"), 10},  {QStringLiteral("Q03"), 120},
    {QStringLiteral("Q04"), 30}, {QStringLiteral("Q05"), 100}, {QStringLiteral("Q06"), 50},
    {QStringLiteral("Q07"), 20}, {QStringLiteral("Q08"), 110}, {QStringLiteral("Q09"), 40},
    {QStringLiteral("Q10"), 90}, {QStringLiteral("Q11"), 60},  {QStringLiteral("Q12"), 80},
};

// Works out the expected order apart from the code under test, by sorting a copy on paixu: Q02
// (10), Q07 (20), Q04 (30), Q09, Q06, Q11, Q01, Q12, Q10, Q05, Q08, Q03 (120). No two positions
// are equal, so the unstable std::sort gives one result.
QStringList paperOrder()
{
    auto sorted = Twelve;
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    QStringList ids;
    for (const auto& q : sorted)
        ids << q.first;
    return ids;
}

// A photo-like JPEG: noise at quality 90, which no re-encoding reproduces.
QByteArray noisyJpeg()
{
    QImage image(200, 100, QImage::Format_RGB32);
    // The fixed seed makes the noise the same on every run.
    QRandomGenerator random(12);
    // Red is random while green and blue follow x and y. With 200 by 100 pixels these stay at or
    // below 199 and 99, within the 0 to 255 a channel can hold.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(int(random.bounded(256)), x, y));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return buffer.data();
}

QByteArray metafileFixture()
{
    // METAFILE_FIXTURES must be a string literal, as it is joined to the file name at compile
    // time.
    return readFile(QStringLiteral(METAFILE_FIXTURES "/drawing.wmf"));
}

// Q04's instruction is only blanks; Q02 holds a PNG in its text, Q06 a JPEG
// in its first choice, Q09 a metafile drawing in its text.
void addTwelve()
{
    addPaper(Paper, QStringLiteral("期末数学"));
    // Questions are stored in id order, which differs from paixu order, so a build that ignored
    // paixu would number them wrongly.
    for (const auto& [id, paixu] : Twelve) {
        Question q;
        q.id = id;
        q.paixu = paixu;
        q.instructions =
            id == QStringLiteral("Q04") ? QStringLiteral("   ") : QStringLiteral("说明") + id;
        QList<Piece> text{{QStringLiteral("题目") + id + QStringLiteral("内容"), {}, {}}};
        if (id == QStringLiteral("Q02"))
            text << Piece{{}, encoded(picture(120, 80), "PNG"), {}};
        // The metafile is given a size of 200 by 120, while the PNG and JPEG pass none and are
        // expected at their pixel size. The frame check in the twelve-question test depends on
        // these numbers.
        if (id == QStringLiteral("Q09"))
            text << Piece{{}, metafileFixture(), QSize(200, 120)};
        q.text = LibraryFixture::rtf(text);
        QList<Piece> first{{QStringLiteral("甲") + id, {}, {}}};
        if (id == QStringLiteral("Q06"))
            first << Piece{{}, noisyJpeg(), {}};
        // Two choices for each question, so a question takes three lines in the exported text,
        // plus one when it has an instruction.
        q.choices = {LibraryFixture::rtf(first), LibraryFixture::rtf(QStringLiteral("乙") + id)};
        addQuestion(Paper, q);
    }
}

// Drops blank lines but returns the others untrimmed, because the search for question numbers
// needs the no-break space at the start of a line.
QStringList nonEmptyLines(const QString& text)
{
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            out << line;
    return out;
}

// The document's text with its no-break spaces (which toPlainText turns
// into ordinary blanks).
QString textOf(const QTextDocument& doc)
{
    // toRawText keeps U+00A0 and ends blocks with U+2029. Turning that separator into a newline
    // lets a test write the expected blocks as one string.
    return doc.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// One picture of content.xml: the package path of its image and its frame size in points. A size
// stays 0 when the attribute is absent.
struct Frame
{
    QString href;
    double widthPt = 0;
    double heightPt = 0;
};

// Converts an ODF length to points, at 72 to the inch: "1.25in" and "3.175cm" both give 90. A unit
// not handled here gives -1, which no expected size comes near, so the size check fails instead of
// passing by chance.
double points(const QStringView value)
{
    if (value.endsWith(u"pt"))
        return value.chopped(2).toDouble();
    if (value.endsWith(u"in"))
        return value.chopped(2).toDouble() * 72;
    if (value.endsWith(u"cm"))
        return value.chopped(2).toDouble() * 72 / 2.54;
    if (value.endsWith(u"mm"))
        return value.chopped(2).toDouble() * 72 / 25.4;
    return -1;
}

// The pictures of an ODF content.xml with their frame sizes, in order.
QList<Frame> framesOf(const QByteArray& contentXml)
{
    QList<Frame> frames;
    // A parse error also makes atEnd() true, so broken XML ends the loop and gives the frames
    // found up to there.
    QXmlStreamReader xml(contentXml);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // name() is the local name without its prefix, so draw:frame and draw:image match whatever
        // prefix the document binds.
        if (xml.name() == u"frame") {
            Frame f;
            for (const auto& a : xml.attributes()) {
                if (a.name() == u"width")
                    f.widthPt = points(a.value());
                if (a.name() == u"height")
                    f.heightPt = points(a.value());
            }
            // Added at the start tag, before the children are read, so that the image element
            // inside finds its own frame as the last in the list.
            frames << f;
        } else if (xml.name() == u"image" && !frames.isEmpty()) {
            for (const auto& a : xml.attributes())
                if (a.name() == u"href")
                    frames.last().href = a.value().toString();
        }
    }
    return frames;
}

} // namespace

void tst_shijuandocument::init()
{
    m_db = std::make_unique<TestDatabase>();
}

void tst_shijuandocument::cleanup()
{
    m_db.reset();
}

void tst_shijuandocument::twelveQuestionsReadBackByLibreOffice()
{
    addTwelve();
    QTextDocument doc;
    // build returns the number of questions it wrote, here all twelve.
    QCOMPARE(ShijuanDocument::build(&doc, Paper, QStringLiteral("期末数学试卷"),
                                    ShijuanDocument::defaultInstructions()),
             12);
    QTemporaryDir out;
    const QString path =
        ShijuanDocument::newDocumentPath(out.path(), QStringLiteral("期末数学试卷"));
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("期末数学试卷.odt"));
    // An empty string means success; comparing with it prints the returned text if writing fails.
    QCOMPARE(ShijuanDocument::writeOdt(doc, path), QString());

    // The text as LibreOffice reads it.
    const QString txt = convertWithLibreOffice(path, QStringLiteral("txt:Text (encoded):UTF8"),
                                               QStringLiteral("txt"), out.path());
    QString text = QString::fromUtf8(readFile(txt));
    QVERIFY2(!text.isEmpty(), "LibreOffice gave no text");
    // A byte order mark is not white space to trimmed(), so left in place it would spoil the
    // comparison of the title line.
    text.remove(QChar(0xFEFF));
    text.remove(QLatin1Char('\r'));
    const QStringList lines = nonEmptyLines(text);
    QCOMPARE(lines.value(0).trimmed(), QStringLiteral("期末数学试卷"));
    const QStringList instructions =
        ShijuanDocument::defaultInstructions().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.mid(1, 4), instructions);

    // Each number starts a line of its own, in paper order, with the text of
    // the question that stands there, and follows its instruction line.
    const QStringList order = paperOrder();
    // Index of the last instruction line. Each search starts one past the previous hit, so a
    // number out of order is not found.
    int previous = 4;
    for (int n = 1; n <= 12; ++n) {
        // The full-width stop ends the prefix, so the search for 1 cannot stop at 10, 11 or 12.
        const QString number = QString(QChar::Nbsp) + QStringLiteral("%1．").arg(n);
        const QString id = order.at(n - 1);
        int at = -1;
        for (int i = previous + 1; i < lines.size() && at < 0; ++i)
            if (lines.at(i).startsWith(number))
                at = int(i);
        // at stays -1 when no line matches; the whole exported text is then printed.
        QVERIFY2(at > 0, qPrintable(QStringLiteral("no line begins with \"%1\" in:\n").arg(number) +
                                    lines.join(QLatin1Char('\n'))));
        // A picture reads as blanks at the end of its line.
        QCOMPARE(lines.at(at).trimmed(),
                 QStringLiteral("%1．题目").arg(n) + id + QStringLiteral("内容"));
        QCOMPARE(lines.value(at + 1).trimmed(), QStringLiteral("甲") + id);
        QCOMPARE(lines.value(at + 2).trimmed(), QStringLiteral("乙") + id);
        // Q04 has an instruction of blanks, which must leave no line. It stands third, so the line
        // before it is the second choice of the second question, 乙Q07.
        if (id == QStringLiteral("Q04"))
            QCOMPARE(lines.at(at - 1).trimmed(), QStringLiteral("乙") + order.at(n - 2));
        else
            QCOMPARE(lines.at(at - 1), QStringLiteral("说明") + id);
        previous = at;
    }
    // Title and four instruction lines make 5, twelve questions of three lines make 36, and eleven
    // instruction lines remain because Q04 has none: 52 in all.
    QCOMPARE(lines.size(), 5 + 12 * 3 + 11);
    // No blank lines between the questions.
    const QStringList all = text.split(QLatin1Char('\n'));
    // Starts at the first question's instruction, since the blank lines after the title are
    // wanted.
    const int firstQuestion = int(all.indexOf(QStringLiteral("说明") + order.first()));
    QVERIFY(firstQuestion > 0);
    // The last two entries may be blank: splitting text that ends in a line break leaves an empty
    // string at the end.
    for (int i = firstQuestion; i < all.size(); ++i)
        QVERIFY2(!all.at(i).trimmed().isEmpty() || i >= all.size() - 2,
                 qPrintable(QStringLiteral("blank line %1").arg(i)));

    // The pictures are in the package, at their own size; the metafile drawn
    // at print resolution.
    const QStringList entries = QString::fromUtf8(run(tool("unzip"), {QStringLiteral("-Z1"), path}))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                    .filter(QStringLiteral("Pictures/"));
    QCOMPARE(entries.size(), 3);
    const QByteArray content =
        run(tool("unzip"), {QStringLiteral("-p"), path, QStringLiteral("content.xml")});
    // Chinese text takes its size and weight from the Asian properties.
    QVERIFY(content.contains("style:font-size-asian=\"15pt\""));
    QVERIFY(content.contains("style:font-weight-asian=\"bold\""));
    // The text declares a Chinese font, for Chinese script too; never a
    // generic one a word processor would not find.
    QVERIFY2(content.contains("style:font-family-asian=\"SimSun\""),
             content.left(3000).constData());
    QVERIFY2(!content.contains("font-family=\"Sans\""), content.left(3000).constData());
    const QList<Frame> frames = framesOf(content);
    QCOMPARE(frames.size(), 3);
    const QList<QSizeF> shown{{120, 80}, {200, 120}, {200, 100}}; // Q02, Q09, Q06 in paper order
    // Sizes are in pixels at 96 to the inch and frames in points at 72, hence the factor 0.75:
    // Q02's 120 by 80 becomes 90 by 60 points. The tolerance of 0.6 absorbs rounding yet stays
    // below one pixel, which is 0.75 points.
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(qAbs(frames.at(i).widthPt - shown.at(i).width() * 0.75) < 0.6,
                 qPrintable(QString::number(frames.at(i).widthPt)));
        QVERIFY2(qAbs(frames.at(i).heightPt - shown.at(i).height() * 0.75) < 0.6,
                 qPrintable(QString::number(frames.at(i).heightPt)));
    }
    // Index 1 is Q09, the second picture in paper order; its href is the entry name to unpack.
    const QImage metafile =
        QImage::fromData(run(tool("unzip"), {QStringLiteral("-p"), path, frames.at(1).href}));
    QVERIFY(!metafile.isNull());
    // Pixels divided by the frame width in inches. At 150 points, about 2.08 inches, the stored
    // image needs some 625 pixels across to reach 300 to the inch.
    QVERIFY2(metafile.width() / (frames.at(1).widthPt / 72.0) >= 300,
             qPrintable(QString::number(metafile.width())));
}

void tst_shijuandocument::paperWithoutQuestionsGivesNothing()
{
    addPaper(Paper, QStringLiteral("空试卷"));
    // The second paper does have a question, so a build that did not filter by paper would return
    // 1.
    addPaper(QStringLiteral("other"), QStringLiteral("另一份"));
    Question q;
    q.id = QStringLiteral("X1");
    q.text = LibraryFixture::rtf(QStringLiteral("别的试卷的题目"));
    addQuestion(QStringLiteral("other"), q);
    QTextDocument doc;
    QCOMPARE(ShijuanDocument::build(&doc, Paper, QStringLiteral("空试卷"), QStringLiteral("说明")),
             0);
    // A title and instructions were passed too, yet neither is written when there are no
    // questions.
    QVERIFY(doc.isEmpty());
}

void tst_shijuandocument::goneQuestionsAreLeftOutWithoutGap()
{
    addPaper(Paper, QStringLiteral("试卷"));
    for (int i = 1; i <= 3; ++i) {
        Question q;
        q.id = QStringLiteral("G%1").arg(i);
        q.paixu = i * 10;
        q.text = LibraryFixture::rtf(QStringLiteral("题%1").arg(i));
        addQuestion(Paper, q);
    }
    // Removes the middle question from shiti after it was put on the paper.
    Db::exec(QStringLiteral("delete from shiti where id = ?"), {QStringLiteral("G2")});
    QTextDocument doc;
    QCOMPARE(ShijuanDocument::build(&doc, Paper, QStringLiteral("试卷"), QString()), 2);
    const QString text = textOf(doc);
    // G3 has position 30 but is printed as number 2: numbers count the questions written, not
    // stored positions. The single newline between them also rules out an empty block where G2
    // stood.
    QVERIFY2(text.contains(QStringLiteral("\u00A01．题1\n\u00A02．题3")), qPrintable(text));

    // When every question is gone there is nothing to print.
    Db::exec(QStringLiteral("delete from shiti"));
    // The document still holds the text of the build before, so the count alone is compared here.
    QCOMPARE(ShijuanDocument::build(&doc, Paper, QStringLiteral("试卷"), QString()), 0);
}

void tst_shijuandocument::emptyChoicesAddNothing()
{
    addPaper(Paper, QStringLiteral("试卷"));
    Question q;
    q.id = QStringLiteral("E1");
    q.text = LibraryFixture::rtf(QStringLiteral("问题"));
    // Null, too short to be a document, an empty document, a document of
    // blanks, then a real choice.
    q.choices = {QByteArray(), QByteArray("{\\rtf1}"), LibraryFixture::rtf(QString()),
                 LibraryFixture::rtf(QStringLiteral("   ")),
                 LibraryFixture::rtf(QStringLiteral("选项五"))};
    addQuestion(Paper, q);
    QTextDocument doc;
    QCOMPARE(ShijuanDocument::build(&doc, Paper, QStringLiteral("标题"), QStringLiteral("说明")),
             1);
    // Reads as title, two empty blocks, instructions, question, the one real choice and an empty
    // last block. The four unusable choices leave no blank line, and neither does the question's
    // unset instruction.
    QCOMPARE(textOf(doc), QStringLiteral("标题\n\n\n说明\n\u00A01．问题\n选项五\n"));
}

void tst_shijuandocument::titleAndInstructionFormats()
{
    addPaper(Paper, QStringLiteral("试卷"));
    Question q;
    q.id = QStringLiteral("F1");
    q.instructions = QStringLiteral("请选择");
    q.text = LibraryFixture::rtf(QStringLiteral("题"));
    addQuestion(Paper, q);
    QTextDocument doc;
    ShijuanDocument::build(&doc, Paper, QStringLiteral("标题"), QStringLiteral("第一行\n第二行"));
    const QTextBlock title = doc.begin();
    QCOMPARE(title.text(), QStringLiteral("标题"));
    // Alignment flags can carry vertical bits as well; the mask leaves the horizontal part for the
    // comparison.
    QCOMPARE(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // A block's first fragment exists because the title is not empty. The format is read from the
    // characters, where size and weight are set, not from the block.
    const QTextCharFormat titleFormat = title.begin().fragment().charFormat();
    QCOMPARE(titleFormat.fontPointSize(), 15.0);
    QCOMPARE(titleFormat.fontWeight(), int(QFont::Bold));

    // Three line breaks after the title, then the instruction text, left
    // aligned, bold, at the body size.
    QTextBlock block = title.next().next().next();
    QCOMPARE(block.text(), QStringLiteral("第一行"));
    QVERIFY(!(block.blockFormat().alignment() & Qt::AlignHCenter));
    const QTextCharFormat body = block.begin().fragment().charFormat();
    QCOMPARE(body.fontWeight(), int(QFont::Bold));
    // The body size is not fixed by this test, which asks just that it be smaller than the title's
    // 15 points.
    QVERIFY(body.fontPointSize() < 15);
    QCOMPARE(block.next().text(), QStringLiteral("第二行"));
    // The instructions end with a line break of their own.
    QCOMPARE(block.next().next().text(), QStringLiteral("请选择"));
    QCOMPARE(block.next().next().next().text(), QStringLiteral("\u00A01．题"));
}

void tst_shijuandocument::newDocumentPath_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QStringLiteral("期末数学") << QStringList()
                           << QStringLiteral("期末数学.odt");
    QTest::newRow("second") << QStringLiteral("期末数学")
                            << QStringList{QStringLiteral("期末数学.odt")}
                            << QStringLiteral("期末数学(2).odt");
    // With the plain name and (2) both taken, the count moves on to 3.
    QTest::newRow("third") << QStringLiteral("期末")
                           << QStringList{QStringLiteral("期末.odt"), QStringLiteral("期末(2).odt")}
                           << QStringLiteral("期末(3).odt");
    // Slashes become underscores and leading dots are dropped: ../../etc/考试 turns into
    // .._.._etc_考试 and then _.._etc_考试. The inner dots may stay, since without a slash they name
    // no parent folder.
    QTest::newRow("slashes stay in the folder")
        << QStringLiteral("../../etc/考试") << QStringList() << QStringLiteral("_.._etc_考试.odt");
    QTest::newRow("leading dots") << QStringLiteral("..考试") << QStringList()
                                  << QStringLiteral("考试.odt");
    // A title of blanks leaves nothing to name the file by, so 试卷 stands in.
    QTest::newRow("empty") << QStringLiteral("  ") << QStringList() << QStringLiteral("试卷.odt");
    // Each refused character gives its own underscore, so the neighbouring ? and " produce two.
    // The tab before i is replaced as well.
    QTest::newRow("refused characters") << QStringLiteral("a:b*c?\"d<e>f|g\\h\ti") << QStringList()
                                        << QStringLiteral("a_b_c__d_e_f_g_h_i.odt");
}

void tst_shijuandocument::newDocumentPath()
{
    QFETCH(QString, title);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    // Their content does not matter here; the names being taken is what moves the number on.
    for (const QString& name : existing)
        writeFile(folder.filePath(name), "x");
    const QString path = ShijuanDocument::newDocumentPath(folder.path(), title);
    // Compares the parent folder apart from the name, so a title that climbed out of the folder
    // would fail even with the right file name.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    QCOMPARE(QFileInfo(path).fileName(), expected);
}

void tst_shijuandocument::writingNeverReplacesAFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a.odt"));
    writeFile(path, "earlier");
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("新"));
    // A non-empty result is the error text. The path comes straight from the test and not from
    // newDocumentPath, so writeOdt itself has to refuse a name that is taken.
    QVERIFY(!ShijuanDocument::writeOdt(doc, path).isEmpty());
    QCOMPARE(readFile(path), QByteArray("earlier"));
    const QString fresh = folder.filePath(QStringLiteral("b.odt"));
    // The same document goes to an unused path without error, which shows that the refusal came
    // from the existing file and not from the document.
    QCOMPARE(ShijuanDocument::writeOdt(doc, fresh), QString());
    QVERIFY(readFile(fresh).startsWith("PK"));
}

QTEST_MAIN(tst_shijuandocument)
#include "tst_shijuandocument.moc"
