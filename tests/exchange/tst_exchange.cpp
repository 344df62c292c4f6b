// Question exchange: a paper's questions go out as Moodle XML or GIFT and
// come back into another paper the same; a Moodle XML file written by hand
// from the format's public description imports right, pictures included;
// broken, oversized and unknown input is refused with a reason and nothing
// is written; the import window adds a file's questions to its paper in one
// step.
#include "BankFixture.h"
#include "ExchangeFixture.h"

#include "common/ui/FileDialogs.h"
#include "examadmin/exchange/QuestionExchange.h"
#include "examadmin/exchange/daorushiti.h"
#include "examadmin/questionbank/chaxunshitimulu.h"
#include "examadmin/shell/AdminWindows.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace BankFixture;
using namespace ExchangeFixture;
using QuestionExchange::Format;

namespace {

// The two numbers differ in the last digit alone, so their first 17 digits find both papers in one
// search; paperWindowsExportAndImport() relies on that.
const QString kFrom = QStringLiteral("202612010800000001");
const QString kTo = QStringLiteral("202612010800000002");

// The title is 期中数学 whatever the id, even where a test has created the paper under 期末数学. Counts by
// shitimiaoshu in the tests depend on this.
QuestionExchange::Paper paper(const QString& id)
{
    return {id, QStringLiteral("期中数学"), QStringLiteral("初二"), QStringLiteral("数学")};
}

// A failed check in here returns from this helper and not from the test that called it; the
// failure is still recorded, but the caller goes on with a missing or short file.
void writeFile(const QString& path, const QByteArray& data)
{
    // WriteOnly truncates an existing file, so data rows that reuse a name such as a.xml leave
    // nothing of the previous row behind. The destructor closes the file before the caller reads
    // it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

// Base64 is pure ASCII, so the Latin-1 conversion loses nothing.
QString base64Png(const QImage& image)
{
    return QString::fromLatin1(png(image).toBase64());
}

// Adds the question rows and the membership rows, so an import that leaves just one half of a
// question behind still changes the number. The paper's own row is not counted: a paper without
// questions gives 0.
int questionRows()
{
    return count(QStringLiteral("select count(*) from shiti")) +
           count(QStringLiteral("select count(*) from shijuan"));
}

} // namespace

// Qt Test runs a slot ending in _data first and then calls the slot of the same name once for each
// row. Every test opens its own Session before it touches papers or questions, and the files go to
// a folder that the tests share.
class tst_exchange : public QObject
{
    Q_OBJECT

private slots:
    void roundTripGivesTheSameQuestions_data();
    void roundTripGivesTheSameQuestions();
    void handWrittenMoodleXmlImports();
    void giftFromOtherSystemsImports();
    void hostileInputIsRefused_data();
    void hostileInputIsRefused();
    void oversizedPictureIsRefusedWithoutDecoding();
    void failedImportWritesNothing();
    void paperWindowsExportAndImport();

private:
    // Lives as long as the test object and deletes its contents with it. Names are shared between
    // tests and rows, so a test has to write its file before reading it.
    QTemporaryDir m_dir;
};

// Crosses four kinds with two formats into eight rows. Pictures are asked for in the Moodle XML
// rows and not in the GIFT rows, since GIFT carries plain text; the other test relies on this
// pairing when it reads the flag as "formatting survives".
void tst_exchange::roundTripGivesTheSameQuestions_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("pictures");
    for (const QString& kind : {QStringLiteral("单选题"), QStringLiteral("多选题"),
                                QStringLiteral("问答题"), QStringLiteral("填空题")}) {
        QTest::addRow("moodle xml %s", qPrintable(kind)) << int(Format::MoodleXml) << kind << true;
        QTest::addRow("gift %s", qPrintable(kind)) << int(Format::Gift) << kind << false;
    }
}

// Stores two questions in one paper, exports them, reads the file back, adds the result to a
// second paper and compares what the database then holds with the question built in memory. A loss
// at any of these steps shows up as a difference at the end.
void tst_exchange::roundTripGivesTheSameQuestions()
{
    QFETCH(int, format);
    QFETCH(QString, kind);
    QFETCH(bool, pictures);
    Session session;
    addPaper(kFrom);
    addPaper(kTo, QStringLiteral("期末数学"));
    const QuestionContent original = question(kind, pictures);
    // Both questions are of the same kind, the second without a picture, so the file has to keep
    // neighbouring questions apart. Storing them first makes the export read from the database and
    // not from memory.
    QuestionExchange::addToPaper(paper(kFrom), {original, question(kind, false)},
                                 QStringLiteral("王老师"), QDateTime::currentDateTime());

    const QString path = m_dir.filePath(format == int(Format::MoodleXml) ? QStringLiteral("a.xml")
                                                                         : QStringLiteral("a.txt"));
    // The row holds the format as an int because that needs no metatype registration; it is cast
    // back to the enum here.
    const QuestionExchange::Exported out =
        QuestionExchange::exportPaper(kFrom, path, Format(format));
    QVERIFY2(out.problem.isEmpty(), qPrintable(out.problem));
    QCOMPARE(out.questions, 2);
    // readFile() gives a preview and is followed by addToPaper(): reading and storing are separate
    // steps, and refused questions are listed instead of stopping the file.
    const QuestionExchange::Preview in = QuestionExchange::readFile(path, Format(format));
    QVERIFY2(in.problem.isEmpty(), qPrintable(in.problem));
    QCOMPARE(in.refused.size(), 0);
    QCOMPARE(in.accepted.size(), 2);
    QuestionExchange::addToPaper(paper(kTo), in.accepted, QStringLiteral("王老师"),
                                 QDateTime::currentDateTime());

    const QList<QuestionContent> back = QuestionExchange::readPaper(kTo);
    QCOMPARE(back.size(), 2);
    // Just the first question is compared field by field; the second is covered by the counts and
    // the positions.
    const QuestionContent& q = back.first();
    QCOMPARE(q.shitileixing, kind);
    QCOMPARE(q.zongdefen, original.zongdefen);
    QCOMPARE(q.ceshizhishidian, original.ceshizhishidian);
    QCOMPARE(q.wendatizhengquedaan, original.wendatizhengquedaan);
    QCOMPARE(q.nianji, QString()); // shown() leaves the paper's copies to the editor
    // The comparison goes through shown() and not through the RTF bytes, because the same text,
    // bold and pictures can be written as different RTF.
    const Shown text = shown(q.shitineirong);
    const Shown originalText = shown(original.shitineirong);
    QCOMPARE(text.text, originalText.text);
    // document() adds a bold word to every question, so the original is bold in all rows. The
    // pictures flag serves as the expected value because it is true for exactly the Moodle XML
    // rows.
    QCOMPARE(text.bold, pictures); // GIFT is plain text
    QCOMPARE(text.pictures.size(), pictures ? 1 : 0);
    // The guard matters: first() on an empty list is not allowed, and the GIFT rows have no
    // pictures.
    if (pictures)
        QCOMPARE(text.pictures.first(), originalText.pictures.first());
    // Marks per choice and the deduction are set by question() for the choice kinds alone. For 多选题
    // the numbers are two right choices at 2.5 each, 5 in total, with 1 taken off for a wrong one.
    if (QuestionExchange::isChoice(kind)) {
        QCOMPARE(q.meigexuanzedefen, original.meigexuanzedefen);
        QCOMPARE(q.meigecuowujianfen, original.meigecuowujianfen);
        // Runs over all six slots although 单选题 fills four and 多选题 five, so a choice that slips
        // into an unused slot is caught too.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(q.zhengque[i], original.zhengque[i]);
            QCOMPARE(q.youxiao[i], original.youxiao[i]);
            const Shown choice = shown(q.xuanze[i]);
            const Shown originalChoice = shown(original.xuanze[i]);
            QCOMPARE(choice.text, originalChoice.text);
            QCOMPARE(choice.pictures.size(), pictures ? originalChoice.pictures.size() : 0);
            if (pictures && !choice.pictures.isEmpty())
                QCOMPARE(choice.pictures.first(), originalChoice.pictures.first());
        }
    }
    // The new questions copy the target paper and stand after its end.
    QCOMPARE(positions(kTo), (QList<double>{10, 20}));
    // Four means two questions in each paper: paper() gives 期中数学 for the source and the target
    // alike, although the target was created as 期末数学.
    QCOMPARE(count(QStringLiteral("select count(*) from shiti where shitimiaoshu = ?"),
                   {QStringLiteral("期中数学")}),
             4);
}

// The input is spelled out here and not produced by the exporter, so a mistake shared by export
// and import cannot hide. It mixes CDATA with escaped HTML, four text formats, a feedback element
// and a missing defaultgrade.
void tst_exchange::handWrittenMoodleXmlImports()
{
    Session session;
    addPaper(kTo);
    const QImage diagram = picture(Qt::green, 20);
    // The text holds %20 as well as %1. QString::arg() replaces the lowest-numbered marker, which
    // is %1, so the escaped space in the picture's address survives. Adding another marker or a
    // second arg() call would break that address.
    const QString xml =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<quiz>\n"
            "  <question type=\"category\"><category><text>$course$/Algebra</text></category>"
            "</question>\n"
            "  <question type=\"multichoice\">\n"
            "    <name><text>Triangle</text></name>\n"
            "    <questiontext format=\"html\">\n"
            "      <text><![CDATA[<p>How many sides? <b>Look</b>: <img "
            "src=\"@@PLUGINFILE@@/tri%20angle.png\" alt=\"\" width=\"20\" height=\"20\"></p>]]>"
            "</text>\n"
            "      <file name=\"tri angle.png\" path=\"/\" encoding=\"base64\">%1</file>\n"
            "    </questiontext>\n"
            "    <defaultgrade>3</defaultgrade>\n"
            "    <single>true</single>\n"
            "    <answer fraction=\"100\" format=\"html\"><text>three</text>"
            "<feedback><text>Right</text></feedback></answer>\n"
            "    <answer fraction=\"0\" format=\"html\"><text>four</text></answer>\n"
            "    <answer fraction=\"-50\" format=\"html\"><text>five</text></answer>\n"
            "  </question>\n"
            "  <question type=\"multichoice\">\n"
            "    <name><text>Primes</text></name>\n"
            "    <questiontext format=\"html\"><text>Which are prime?</text></questiontext>\n"
            "    <defaultgrade>4</defaultgrade>\n"
            "    <single>false</single>\n"
            "    <answer fraction=\"50\"><text>2</text></answer>\n"
            "    <answer fraction=\"50\"><text>3</text></answer>\n"
            "    <answer fraction=\"-100\"><text>4</text></answer>\n"
            "  </question>\n"
            "  <question type=\"essay\">\n"
            "    <questiontext format=\"moodle_auto_format\"><text>Explain x &lt; y.</text>"
            "</questiontext>\n"
            "    <defaultgrade>10</defaultgrade>\n"
            "    <graderinfo format=\"html\"><text>&lt;p&gt;Compare &lt;i&gt;both&lt;/i&gt;"
            "&lt;/p&gt;</text></graderinfo>\n"
            "  </question>\n"
            "  <question type=\"shortanswer\">\n"
            "    <questiontext format=\"plain_text\"><text>Capital of France?</text>"
            "</questiontext>\n"
            "    <answer fraction=\"100\"><text>Paris</text></answer>\n"
            "    <answer fraction=\"50\"><text>paris city</text></answer>\n"
            "  </question>\n"
            "  <question type=\"truefalse\">\n"
            "    <questiontext format=\"html\"><text>The sky is green.</text></questiontext>\n"
            "    <answer fraction=\"0\"><text>true</text></answer>\n"
            "  </question>\n"
            "</quiz>\n")
            .arg(base64Png(diagram));
    const QString path = m_dir.filePath(QStringLiteral("hand.xml"));
    writeFile(path, xml.toUtf8());

    const QuestionExchange::Preview in = QuestionExchange::readFile(path, Format::MoodleXml);
    QVERIFY2(in.problem.isEmpty(), qPrintable(in.problem));
    QCOMPARE(in.accepted.size(), 4);
    QCOMPARE(in.refused.size(), 1);
    // The category element at the top takes no number: the two multichoice questions are 1 and 2,
    // the essay 3, the shortanswer 4 and the truefalse 5.
    QCOMPARE(in.refused.first().number, 5);
    QCOMPARE(in.refused.first().reason, QStringLiteral("不支持的题型：truefalse"));
    QuestionExchange::addToPaper(paper(kTo), in.accepted, QStringLiteral("王老师"),
                                 QDateTime::currentDateTime());
    const QList<QuestionContent> q = QuestionExchange::readPaper(kTo);
    QCOMPARE(q.size(), 4);

    QCOMPARE(q[0].shitileixing, QStringLiteral("单选题"));
    const Shown text = shown(q[0].shitineirong);
    // The picture's place leaves no trace in the text, because shown() removes the object
    // replacement character and trims the space before it.
    QCOMPARE(text.text, QStringLiteral("How many sides? Look:"));
    QVERIFY(text.bold);
    QCOMPARE(text.pictures.size(), 1);
    // QImage compares unequal when formats differ in kind, so both sides are brought to RGB32, the
    // format shown() returns. The picture is found although its address says tri%20angle.png and
    // the file element says "tri angle.png".
    QCOMPARE(text.pictures.first(), diagram.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(shown(q[0].xuanze[0]).text, QStringLiteral("three"));
    QCOMPARE(shown(q[0].xuanze[2]).text, QStringLiteral("five"));
    // The extra parentheses keep the commas in the braces from being read as further macro
    // arguments.
    QCOMPARE((std::array<int, 6>{q[0].zhengque}), (std::array<int, 6>{1, 0, 0, 0, 0, 0}));
    QCOMPARE((std::array<int, 6>{q[0].youxiao}), (std::array<int, 6>{1, 1, 1, 0, 0, 0}));
    QCOMPARE(q[0].zongdefen, 3.0);
    QCOMPARE(q[0].meigexuanzedefen, 3.0);
    // The deduction comes from the negative fraction: -50 percent of 3 marks is 1.5. The answer
    // with fraction 0 adds nothing to it.
    QCOMPARE(q[0].meigecuowujianfen, 1.5);

    QCOMPARE(q[1].shitileixing, QStringLiteral("多选题"));
    QCOMPARE((std::array<int, 6>{q[1].zhengque}), (std::array<int, 6>{1, 1, 0, 0, 0, 0}));
    QCOMPARE(q[1].zongdefen, 4.0);
    // Each right answer has fraction 50, and half of 4 marks is 2. The wrong one has -100, so the
    // deduction below is the full 4.
    QCOMPARE(q[1].meigexuanzedefen, 2.0);
    QCOMPARE(q[1].meigecuowujianfen, 4.0);

    QCOMPARE(q[2].shitileixing, QStringLiteral("问答题"));
    QCOMPARE(shown(q[2].shitineirong).text, QStringLiteral("Explain x < y."));
    // The grader's note arrives as escaped HTML and is kept as plain text: the p and i tags are
    // gone and their words remain.
    QCOMPARE(q[2].wendatizhengquedaan, QStringLiteral("Compare both"));
    QCOMPARE(q[2].zongdefen, 10.0);

    QCOMPARE(q[3].shitileixing, QStringLiteral("填空题"));
    // The answer worth 50 percent is dropped, and just the one worth 100 is kept as the reference
    // answer.
    QCOMPARE(q[3].wendatizhengquedaan, QStringLiteral("Paris"));
    // The question has no defaultgrade element, so the default marks apply.
    QCOMPARE(q[3].zongdefen, QuestionExchange::kDefaultMarks);
}

// Stops at the preview and stores nothing, which is why no paper is added. Each question uses a
// different answer syntax, and the importer has to tell the kind from the braces alone.
void tst_exchange::giftFromOtherSystemsImports()
{
    Session session;
    const QString path = m_dir.filePath(QStringLiteral("other.gift"));
    writeFile(path, QByteArrayLiteral("// a comment\n"
                                      "$CATEGORY: $course$/Geography\n\n"
                                      "::Tomb::Who is buried in Grant's tomb?{~Grant ~Jefferson "
                                      "=no one#Right}\n\n"
                                      "Which are even? {~%50%2 ~%50%4 ~%-100%5}\n\n"
                                      "Grant is {=entombed =buried} in Grant's tomb.\n\n"
                                      "Write an essay about 1\\:2 ratios. {}\n\n"
                                      "Is the sky blue?{T}\n\n"
                                      "When was Grant born?{#1822:5}\n\n"
                                      "Match.{=Canada -> Ottawa =Italy -> Rome}\n"));
    const QuestionExchange::Preview in = QuestionExchange::readFile(path, Format::Gift);
    QVERIFY2(in.problem.isEmpty(), qPrintable(in.problem));
    // Neither the comment line nor $CATEGORY counts as a question. Of the seven that follow, the
    // first four are accepted and the last three refused.
    QCOMPARE(in.accepted.size(), 4);
    const QList<QuestionContent>& q = in.accepted;
    QCOMPARE(q[0].shitileixing, QStringLiteral("单选题"));
    QCOMPARE(shown(q[0].shitineirong).text, QStringLiteral("Who is buried in Grant's tomb?"));
    // The text after # is feedback and is not part of the choice, just as the title between the
    // double colons is not part of the question's text.
    QCOMPARE(shown(q[0].xuanze[2]).text, QStringLiteral("no one"));
    QCOMPARE((std::array<int, 6>{q[0].zhengque}), (std::array<int, 6>{0, 0, 1, 0, 0, 0}));
    QCOMPARE(q[0].zongdefen, QuestionExchange::kDefaultMarks);
    QCOMPARE(q[1].shitileixing, QStringLiteral("多选题"));
    // Positive percentages mark right choices: 2 and 4 have 50 each, 5 has -100. No choice has an
    // equals sign, so the kind has to come from the percentages.
    QCOMPARE((std::array<int, 6>{q[1].zhengque}), (std::array<int, 6>{1, 1, 0, 0, 0, 0}));
    // 50 percent of the default marks for each right choice, and the full default marks off for
    // the choice at -100.
    QCOMPARE(q[1].meigexuanzedefen, QuestionExchange::kDefaultMarks / 2);
    QCOMPARE(q[1].meigecuowujianfen, QuestionExchange::kDefaultMarks);
    QCOMPARE(q[2].shitileixing, QStringLiteral("填空题"));
    // Text follows the closing brace, so the gap is shown as five underscores in the middle of the
    // sentence. Both answers start with = and none with ~, which makes this 填空题; they are stored
    // one per line.
    QCOMPARE(shown(q[2].shitineirong).text, QStringLiteral("Grant is _____ in Grant's tomb."));
    QCOMPARE(q[2].wendatizhengquedaan, QStringLiteral("entombed\nburied"));
    QCOMPARE(q[3].shitileixing, QStringLiteral("问答题"));
    // Empty braces give an essay question, and the escaped colon loses its backslash.
    QCOMPARE(shown(q[3].shitineirong).text, QStringLiteral("Write an essay about 1:2 ratios."));

    QCOMPARE(in.refused.size(), 3);
    QCOMPARE(in.refused[0].reason, QStringLiteral("不支持的题型：判断题"));
    QCOMPARE(in.refused[1].reason, QStringLiteral("不支持的题型：数字题"));
    QCOMPARE(in.refused[2].reason, QStringLiteral("不支持的题型：匹配题"));
    // Numbers count refused and accepted questions together, so the matching question, third in
    // the refused list, is number 7.
    QCOMPARE(in.refused[2].number, 7);
}

// Each row fills exactly one of the last two columns. A text in "problem" means that the file as a
// whole is rejected; otherwise "refused" is the reason given for its single question, and the file
// itself reads without a problem.
void tst_exchange::hostileInputIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problem"); // the whole file refused
    QTest::addColumn<QString>("refused"); // else: one question refused
    // Inside this function the name hides ExchangeFixture::question(). Its %1 takes file elements
    // and %2 takes answer elements.
    const QByteArray question = "<question type=\"multichoice\"><questiontext format=\"html\">"
                                "<text>Q</text>%1</questiontext>%2</question>";
    // The markers are replaced one after the other, so the first argument must not contain %2
    // itself. Base64 has no percent sign, and neither do the other values passed here.
    auto quiz = [&](const QByteArray& file, const QByteArray& answers) -> QByteArray {
        QByteArray body = question;
        body.replace("%1", file).replace("%2", answers);
        return QByteArray("<?xml version=\"1.0\"?><quiz>") + body + QByteArray("</quiz>");
    };
    const QByteArray oneRight = "<answer fraction=\"100\"><text>a</text></answer>";
    QTest::newRow("broken xml") << QStringLiteral("a.xml")
                                << QByteArray("<?xml version=\"1.0\"?><quiz><question "
                                              "type=\"essay\"><questiontext>")
                                << QStringLiteral("第 1 行") << QString();
    QTest::newRow("not a quiz") << QStringLiteral("a.xml")
                                << QByteArray("<html><body>hi</body></html>")
                                << QStringLiteral("最外层的元素不是 quiz") << QString();
    // Entities b, c and d each repeat the one before them many times, so a few hundred bytes would
    // grow to a huge text if they were expanded. The whole file is refused, not just the question.
    QTest::newRow("entity expansion")
        << QStringLiteral("a.xml")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE q [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                      "]><quiz><question type=\"essay\"><questiontext><text>&d;&d;&d;&d;</text>"
                      "</questiontext></question></quiz>")
        << QStringLiteral("有错") << QString();
    QTest::newRow("unknown type")
        << QStringLiteral("a.xml")
        << QByteArray("<quiz><question type=\"matching\"><questiontext><text>Q</text>"
                      "</questiontext></question></quiz>")
        << QString() << QStringLiteral("不支持的题型：matching");
    QTest::newRow("picture not base64")
        << QStringLiteral("a.xml")
        << quiz("<file name=\"x.png\" encoding=\"base64\">*not*base64*</file>", oneRight)
        << QString() << QStringLiteral("图片 x.png 的内容不是正确的 base64 编码");
    // The base64 itself is correct here, unlike in the row above, so decoding succeeds and the
    // refusal comes from reading the bytes as a picture.
    QTest::newRow("picture not a picture")
        << QStringLiteral("a.xml")
        << quiz(QByteArray("<file name=\"x.png\" encoding=\"base64\">") +
                    QByteArray("just some text").toBase64() + QByteArray("</file>"),
                oneRight)
        << QString() << QStringLiteral("图片 x.png 无法读取，或者太大");
    // A strip 20000 pixels wide, one pixel high and one bit deep makes a small PNG, so it is the
    // picture's dimensions and not its file size that get it refused.
    QTest::newRow("picture too many pixels")
        << QStringLiteral("a.xml")
        << quiz(QByteArray("<file name=\"big.png\" encoding=\"base64\">") +
                    png(QImage(20000, 1, QImage::Format_Mono)).toBase64() + QByteArray("</file>"),
                oneRight)
        << QString() << QStringLiteral("图片 big.png 无法读取，或者太大");
    // The tags are balanced, so the XML is well formed and the reader reaches the end of the file.
    // The nesting costs the one question, and the file has no problem of its own.
    QTest::newRow("elements nested deep")
        << QStringLiteral("a.xml")
        << QByteArray("<quiz><question type=\"essay\"><questiontext><text>Q</text>") +
               QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000) +
               QByteArray("</questiontext></question></quiz>")
        << QString() << QStringLiteral("内容过长");
    // All seven answers are right ones, so the number of choices is the sole ground for refusal;
    // six is the number of slots in a question.
    QTest::newRow("seven choices") << QStringLiteral("a.xml") << quiz("", oneRight.repeated(7))
                                   << QString() << QStringLiteral("有 7 个选项，最多只能有 6 个");
    QTest::newRow("no right choice")
        << QStringLiteral("a.xml") << quiz("", "<answer fraction=\"0\"><text>a</text></answer>")
        << QString() << QStringLiteral("没有正确答案");
    QTest::newRow("gift unclosed answers")
        << QStringLiteral("a.txt") << QByteArray("Question {=a ~b\n") << QString()
        << QStringLiteral("答案部分没有结束的 }");
    QTest::newRow("gift description")
        << QStringLiteral("a.txt") << QByteArray("Just a text.\n") << QString()
        << QStringLiteral("不支持的题型：说明文字（没有答案部分）");
}

// Goes through the import window and not through readFile(), so it also covers what the user sees:
// the message, the list of refused questions and the disabled import button.
void tst_exchange::hostileInputIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    QFETCH(QString, refused);
    Session session;
    addPaper(kTo);
    const QString path = m_dir.filePath(name);
    writeFile(path, content);

    // The window is not shown; the test gives it its paper and calls its methods directly.
    // loadFile() receives a path and no format.
    daorushiti window;
    window.paper = paper(kTo);
    window.MyConndb();
    window.loadFile(path);
    // A reference into the window's own state, so it is valid as long as the window is.
    const QuestionExchange::Preview& in = window.preview();
    QCOMPARE(in.accepted.size(), 0);
    QVERIFY(!window.daoru->isEnabled());
    if (!problem.isEmpty()) {
        QVERIFY2(in.problem.contains(problem), qPrintable(in.problem));
        QVERIFY(in.problem.contains(QStringLiteral("没有导入任何试题")));
        // The problem is also put to the user: the last recorded message is the same text as the
        // one in the preview.
        QCOMPARE(Messages::recorded().last(), in.problem);
    } else {
        QCOMPARE(in.refused.size(), 1);
        QCOMPARE(in.refused.first().reason, refused);
        QCOMPARE(window.jujue->rowCount(), 1);
        QCOMPARE(window.jujue->item(0, 1)->text(), refused);
    }
    // Calling the handler directly bypasses the disabled button, so this tests that the handler
    // itself writes nothing when no question was accepted.
    window.daoru_Click();
    QCOMPARE(questionRows(), 0);
}

void tst_exchange::oversizedPictureIsRefusedWithoutDecoding()
{
    // 100 MB of base64 in one picture, then a good question: the picture's
    // question is refused by its size, the file goes on being read.
    Session session;
    const QString path = m_dir.filePath(QStringLiteral("huge.xml"));
    {
        // The inner block closes the file, and so flushes it, before readFile() opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?><quiz><question type=\"essay\"><name><text>huge</text>"
                   "</name><questiontext format=\"html\"><text>Q</text>"
                   "<file name=\"huge.png\" encoding=\"base64\">");
        const QByteArray line = QByteArray(76, 'A') + '\n';
        // One chunk is 16384 lines of 77 bytes, 1261568 bytes, so the loop below runs 84 times and
        // writes about 106 MB without holding more than one chunk in memory.
        const QByteArray chunk = line.repeated(1 << 14);
        for (qint64 written = 0; written < 100LL * 1024 * 1024; written += chunk.size())
            file.write(chunk);
        file.write("</file></questiontext></question><question type=\"essay\"><questiontext>"
                   "<text>small</text></questiontext></question></quiz>");
    }
    const QuestionExchange::Preview in = QuestionExchange::readFile(path, Format::MoodleXml);
    QVERIFY2(in.problem.isEmpty(), qPrintable(in.problem));
    QCOMPARE(in.refused.size(), 1);
    QCOMPARE(in.refused.first().title, QStringLiteral("huge"));
    QCOMPARE(in.refused.first().reason, QStringLiteral("图片 huge.png 超过 10 MB"));
    // The small question after the picture is accepted, so the reader must have found the end of
    // the oversized element and gone on from there.
    QCOMPARE(in.accepted.size(), 1);
    // Frees the space at once, since the shared folder otherwise stays until the last test has
    // run.
    QFile::remove(path);
}

void tst_exchange::failedImportWritesNothing()
{
    // The third question's membership row is refused by the database: the
    // two before it go too, and the paper stays as it was.
    Session session;
    addPaper(kTo);
    Question kept;
    kept.id = QStringLiteral("q1");
    addQuestion(kTo, kept, 10);
    // The kept question stands at 10, so the three new ones get 20, 30 and 40, and the condition
    // hits the third. In SQLite, raise(abort) undoes the failing statement alone; the rows of the
    // first two questions go away only if addToPaper() rolls back its transaction.
    Db::exec(QStringLiteral("create trigger refuse_third before insert on shijuan "
                            "when new.paixu >= 40 begin select raise(abort, 'refused'); end"));
    // Taken after the kept question is stored, so its rows are part of the number that has to come
    // back.
    const int before = questionRows();
    const QList<QuestionContent> three{question(QStringLiteral("单选题"), true),
                                       question(QStringLiteral("问答题"), false),
                                       question(QStringLiteral("填空题"), false)};
    QVERIFY_THROWS_EXCEPTION(DbError, QuestionExchange::addToPaper(paper(kTo), three,
                                                                   QStringLiteral("王老师"),
                                                                   QDateTime::currentDateTime()));
    QCOMPARE(questionRows(), before);
    QCOMPARE(positions(kTo), (QList<double>{10}));
}

void tst_exchange::paperWindowsExportAndImport()
{
    Session session;
    addPaper(kFrom);
    addPaper(kTo, QStringLiteral("期末数学"));
    QuestionExchange::addToPaper(
        paper(kFrom),
        {question(QStringLiteral("单选题"), true), question(QStringLiteral("问答题"), false)},
        QStringLiteral("王老师"), QDateTime::currentDateTime());
    chaxunshitimulu papers;
    papers.show();
    papers.tihaoCheck->setChecked(true);
    // These 17 digits are the common start of both papers' numbers, so the search has to match a
    // part of the number and finds two rows. The check box above switches this filter on.
    papers.id->setText(QStringLiteral("20261201080000000"));
    papers.Command1_Click();
    QCOMPARE(papers.DataGrid1->model()->rowCount(), 2);

    // Without an extension the file is Moodle XML.
    papers.DataGrid1->selectRow(0);
    const QString path = m_dir.filePath(QStringLiteral("paper"));
    // The name has to be set before the click, because the handler asks for it while it runs.
    FileDialogs::setNextFileName(path);
    papers.daochu_Click();
    QVERIFY(QFile::exists(path + QStringLiteral(".xml")));
    QCOMPARE(Messages::recorded().last(),
             QStringLiteral("已经把试卷“期中数学”的 2 道试题导出到 %1.xml。").arg(path));

    // GIFT leaves the pictures out and says so.
    FileDialogs::setNextFileName(m_dir.filePath(QStringLiteral("paper.txt")));
    // The first paper is still selected. The .txt ending chooses GIFT, and the two pictures left
    // out are the red one in the question's text and the blue one in its second choice.
    papers.daochu_Click();
    QVERIFY(Messages::recorded().last().contains(QStringLiteral("2 张图片没有导出")));

    papers.DataGrid1->selectRow(1);
    papers.daoru_Click();
    // The window was opened by the click above, so the test looks it up instead of creating it.
    auto* import = AdminWindows::find<daorushiti>();
    QVERIFY(import);
    QCOMPARE(import->paper.id, kTo);
    QVERIFY(import->shijuan->text().contains(QStringLiteral("期末数学")));
    // Picks the Moodle XML file from the first export, which still has its pictures; the GIFT file
    // would give none.
    FileDialogs::setNextFileName(path + QStringLiteral(".xml"));
    import->xuanzewenjian_Click();
    QCOMPARE(import->jieshou->rowCount(), 2);
    QCOMPARE(import->jieshou->item(0, 1)->text(), QStringLiteral("单选题"));
    // Two is the number of pictures in the first question: one in its text and one in its second
    // choice.
    QCOMPARE(import->jieshou->item(0, 3)->text(), QStringLiteral("2"));
    // The right choice has index 2, which is shown as the third letter.
    QCOMPARE(import->jieshou->item(0, 5)->text(), QStringLiteral("C"));
    QVERIFY(import->daoru->isEnabled());
    import->daoru_Click();
    QCOMPARE(Messages::recorded().last(), QStringLiteral("已经把 2 道试题导入试卷“期末数学”。"));
    QCOMPARE(positions(kTo), (QList<double>{10, 20}));
    // Here the title comes from the paper selected in the search window and not from the paper()
    // helper, so the questions carry 期末数学 and just the two new ones are counted.
    QCOMPARE(count(QStringLiteral("select count(*) from shiti where shitimiaoshu = ?"),
                   {QStringLiteral("期末数学")}),
             2);
    // Imported once: the same preview cannot add them again.
    QVERIFY(!import->daoru->isEnabled());
}

// The widgets used above need a QApplication, which this macro creates when the widgets module is
// in use. The moc file is included below because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_MAIN(tst_exchange)
#include "tst_exchange.moc"
