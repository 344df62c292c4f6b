// What comes in from outside and what goes out: files over their limit are
// refused before they are read whole, pictures wider than the page are
// stored at the page's width, a media type from the database cannot lead a
// scratch file out of its folder, and a failed export leaves no file.
#include "TestDatabase.h"
#include "questionbank/BankFixture.h"

#include "common/db/IncomingFile.h"
#include "common/db/Recordset.h"
#include "common/db/Settings.h"
#include "common/rtf/RtfUnits.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/MediaPlayer.h"
#include "common/ui/ReportEngine.h"
#include "common/ui/ReportLayouts.h"
#include "common/ui/SoundControls.h"
#include "common/util/ScratchDir.h"
#include "examadmin/grading/AnalysisWorkbook.h"
#include "examadmin/grading/ResultsWorkbook.h"
#include "examadmin/questionbank/SucaiLibrary.h"
#include "examadmin/students/StudentExport.h"
#include "examadmin/students/StudentRecord.h"
#include "examadmin/students/daoruxuesheng.h"

#include <QBuffer>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>

using BankFixture::Session;

namespace {

// Tests the routes by which files, pasted data and database values enter the exam programs, and
// the routes by which exports leave them. Most tests are data-driven: a _data function lists
// inputs with the expected result, and the function of the same name runs once per row. Limits are
// set through Settings before the route is used, and refusals are read either from a returned text
// or from the recorded messages. A Session held by the test object spans each run, so rows stored
// or limits set by one case are not counted on by the next.
constexpr qint64 MB = 1024 * 1024;

// Picks the branch of filesOverTheirLimitAreRefused, so one table of sizes can drive five
// different entry points.
enum class Route { Photo, LibraryPicture, InsertedPicture, Sound, Table };

// A small picture followed by zero bytes up to `size`: the decoders stop at
// the picture's end, and the file is sparse, so even 60 MB is made at once.
bool writePadded(const QString& path, const QByteArray& start, qint64 size)
{
    // The order matters: the picture is written first, and resize then moves the end of the file
    // out to size. A size smaller than the picture would cut it off instead. The QFile closes on
    // return, so the caller can hand the path on at once.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(start) != start.size())
        return false;
    return file.resize(size);
}

QByteArray smallPng()
{
    // The 20x10 image is encoded as PNG whatever the caller names the file, so the accepted row
    // for photo.jpg also needs a loader that does not insist on JPEG data.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A roster of one student, padded with empty lines up to `size`.
bool writeRoster(const QString& path, qint64 size)
{
    // The padding is counted after encoding to UTF-8. The two lines take 24 bytes, as each Chinese
    // character takes three, so a size of MB - 1 adds 1048551 newlines. The size must therefore be
    // at least 24.
    QByteArray text = QStringLiteral("学号,姓名\nC1,陈一\n").toUtf8();
    text.append(QByteArray(size - text.size(), '\n'));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == size;
}

// The field with its paste reachable, as the editor's paste command calls it.
class PastingField : public RichTextField
{
public:
    using RichTextField::insertFromMimeData;
};

// Walks every block and counts the fragments whose format is an image format. It counts fragments
// rather than characters, which is enough here because the callers expect either no picture or
// one.
int pictureCount(const QTextDocument* doc)
{
    int count = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            count += it.fragment().charFormat().isImageFormat() ? 1 : 0;
    return count;
}

} // namespace

// Lets QtTest carry a Route in a data column and fetch it again. The macro has to stand at global
// scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Route)

class tst_incoming : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around each data row, not just around each function, so every
    // row gets its own Session.
    void init() { m_session = std::make_unique<Session>(); }
    // Destroys the Session here instead of leaving it to the next assignment in init, which would
    // build the new one while the old one was still alive.
    void cleanup() { m_session.reset(); }

    void filesOverTheirLimitAreRefused_data();
    void filesOverTheirLimitAreRefused();
    void aStreamIsReadNoFurtherThanTheLimit();
    void pastedRtfOverTheLimitIsRefused();
    void picturesWiderThanThePageAreStoredAtItsWidth_data();
    void picturesWiderThanThePageAreStoredAtItsWidth();
    void mediaTypeBecomesAFileEndingInsideTheScratchFolder_data();
    void mediaTypeBecomesAFileEndingInsideTheScratchFolder();
    void soundWithAHostileTypePlaysFromTheScratchFolder();
    void failedExportLeavesNoFile_data();
    void failedExportLeavesNoFile();
    void cancelledExportKeepsTheFileThatWasThere();

private:
    // Held for its lifetime alone; no test reads it.
    std::unique_ptr<Session> m_session;
};

void tst_incoming::filesOverTheirLimitAreRefused_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<int>("limitMb"); // 0: the new database's default
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("refusal"); // empty: taken in

    // The shorter text checks which kind of limit was hit. The rows that spell out the number also
    // check that the limit in the message is the one in force.
    const QString picture = QStringLiteral("超过了图片的上限");
    QTest::newRow("photo of 60 MB, default 10 MB")
        << Route::Photo << 0 << 60 * MB << QStringLiteral("有 60 MB，超过了图片的上限 10 MB");
    QTest::newRow("photo just under 10 MB") << Route::Photo << 0 << 10 * MB - 1 << QString();
    // One byte over, 1048577, must be refused, while the next row with exactly 1048576 bytes must
    // be stored: the limit itself is still allowed.
    QTest::newRow("library picture over") << Route::LibraryPicture << 1 << MB + 1 << picture;
    QTest::newRow("library picture at the limit") << Route::LibraryPicture << 1 << MB << QString();
    QTest::newRow("inserted picture over") << Route::InsertedPicture << 1 << 2 * MB << picture;
    QTest::newRow("inserted picture under") << Route::InsertedPicture << 1 << MB - 100 << QString();
    QTest::newRow("sound over") << Route::Sound << 1 << MB + 1
                                << QStringLiteral("超过了声音的上限 1 MB");
    QTest::newRow("sound just under") << Route::Sound << 1 << MB - 1 << QString();
    QTest::newRow("CSV over") << Route::Table << 1 << MB + 1
                              << QStringLiteral("超过了导入文件的上限 1 MB");
    QTest::newRow("CSV just under") << Route::Table << 1 << MB - 1 << QString();
}

// Each branch makes a file of the row's size, sends it through its route, checks what that route
// kept, and leaves the refusal text in problem. The common check after the switch then compares
// that text with the row.
void tst_incoming::filesOverTheirLimitAreRefused()
{
    QFETCH(Route, route);
    QFETCH(int, limitMb);
    QFETCH(qint64, size);
    QFETCH(QString, refusal);
    const bool refused = !refusal.isEmpty();
    // Zero leaves the settings untouched, so the row meets the default. Otherwise all three kinds
    // get the same limit, which saves mapping each route to its kind.
    if (limitMb > 0) {
        for (IncomingFile::Kind kind :
             {IncomingFile::Kind::Picture, IncomingFile::Kind::Sound, IncomingFile::Kind::Table})
            Settings::setValue(IncomingFile::settingOf(kind), QString::number(limitMb));
    }
    QTemporaryDir dir;
    QString problem;
    switch (route) {
    case Route::Photo: {
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(writePadded(path, smallPng(), size));
        const StudentPhoto::Loaded photo = StudentPhoto::load(path);
        problem = photo.problem;
        // The padding counts as part of the photo: the accepted row must return all 10485759
        // bytes, not just the PNG at the start.
        QCOMPARE(photo.bytes.size(), refused ? 0 : size);
        break;
    }
    case Route::LibraryPicture: {
        const QString path = dir.filePath(QStringLiteral("map.png"));
        QVERIFY(writePadded(path, smallPng(), size));
        const SucaiLibrary::StoreResult result =
            SucaiLibrary::store(path, QStringLiteral("地图"), QStringLiteral("map"));
        problem = result.reason;
        QCOMPARE(result.stored, !refused);
        // Checks the table as well as the returned flag, so a refusal that still left a row behind
        // would fail. The count of 1 relies on sucai being empty when the row starts.
        QCOMPARE(Db::scalar(QStringLiteral("select count(*) from sucai")).toInt(), refused ? 0 : 1);
        break;
    }
    case Route::InsertedPicture: {
        const QString path = dir.filePath(QStringLiteral("figure.png"));
        QVERIFY(writePadded(path, smallPng(), size));
        RichTextField field;
        problem = field.insertPictureFile(path);
        QCOMPARE(pictureCount(field.document()), refused ? 0 : 1);
        break;
    }
    case Route::Sound: {
        const QString path = dir.filePath(QStringLiteral("listen.wav"));
        QVERIFY(writePadded(path, QByteArray("RIFF....WAVEfmt "), size));
        BankFixture::addPaper(QStringLiteral("P1"));
        auto editor = BankFixture::openEditor(QStringLiteral("P1"));
        // The answer to the file dialog must be set before the click, because the click runs the
        // whole command before it returns.
        FileDialogs::setNextFileName(path);
        QTest::mouseClick(editor->Command8, Qt::LeftButton);
        // This route reports through a message instead of a return value. value(0) gives an empty
        // string when nothing was recorded, which is what an accepted row expects.
        problem = Messages::recorded().value(0);
        QCOMPARE(editor->soundfilename->text(), refused ? QString() : path);
        // A refused sound must leave the editor unchanged, or the teacher would be asked to save
        // something that was not taken in.
        QCOMPARE(editor->isChanged(), !refused);
        break;
    }
    case Route::Table: {
        const QString path = dir.filePath(QStringLiteral("roster.csv"));
        QVERIFY(writeRoster(path, size));
        daoruxuesheng window;
        window.loadFile(path);
        problem = Messages::recorded().value(0);
        // Exactly one student is expected although the file is almost entirely newlines, so empty
        // lines must not be counted as students.
        QCOMPARE(window.preview().accepted.size(), refused ? 0 : 1);
        QCOMPARE(window.daoru->isEnabled(), !refused);
        break;
    }
    }
    // Looks for a part of the text, since the message may say more than the row states. On failure
    // the actual text is printed.
    if (refused)
        QVERIFY2(problem.contains(refusal), qPrintable(problem));
    else
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void tst_incoming::aStreamIsReadNoFurtherThanTheLimit()
{
    // A device that never ends: the read stops one byte past the limit.
    Settings::setValue(Settings::Key::TableLimitMb, QStringLiteral("1"));
    // The device reports no useful size, so a check of the file's size beforehand cannot refuse
    // it; the limit has to hold during the reading itself.
    const IncomingFile::Contents endless =
        IncomingFile::read(QStringLiteral("/dev/zero"), IncomingFile::Kind::Table);
    // What was read up to the limit must be dropped, so that a caller cannot take a cut-off file
    // for a whole one.
    QVERIFY(endless.bytes.isEmpty());
    QVERIFY2(endless.problem.contains(QStringLiteral("超过了导入文件的上限 1 MB")),
             qPrintable(endless.problem));

    // A missing file gets its own reason and is not mistaken for an empty or oversized one.
    const IncomingFile::Contents missing =
        IncomingFile::read(QStringLiteral("/nonexistent/a.csv"), IncomingFile::Kind::Table);
    QCOMPARE(missing.reason, QStringLiteral("文件不存在"));
}

void tst_incoming::pastedRtfOverTheLimitIsRefused()
{
    Settings::setValue(Settings::Key::RtfLimitMb, QStringLiteral("1"));
    PastingField field;
    // The text alone is exactly 1 MB. The RTF wrapper adds 12 bytes before it and 1 after, so the
    // pasted data is 13 bytes over the limit.
    const QByteArray text(int(MB), 'a');
    QMimeData large;
    large.setData(QStringLiteral("text/rtf"), "{\\rtf1\\ansi " + text + "}");
    field.insertFromMimeData(&large);
    QCOMPARE(field.textLength(), 0);
    QVERIFY2(Messages::recorded().value(0).contains(QStringLiteral("超过了RTF 文档的上限 1 MB")),
             qPrintable(Messages::recorded().value(0)));

    // Without this the refusal of the first paste would still be recorded, and the check for no
    // messages at the end would fail.
    Messages::clearRecorded();
    QMimeData small;
    small.setData(QStringLiteral("text/rtf"), "{\\rtf1\\ansi " + text.left(1000) + "}");
    field.insertFromMimeData(&small);
    // The wrapper is parsed as RTF and not inserted as text, so 1000 characters remain of the 1013
    // bytes pasted.
    QCOMPARE(field.textLength(), 1000);
    QVERIFY(Messages::recorded().isEmpty());
}

void tst_incoming::picturesWiderThanThePageAreStoredAtItsWidth_data()
{
    QTest::addColumn<QSize>("pasted");
    QTest::addColumn<QSize>("stored");
    const int page = Rtf::TextWidthPixels;
    // The height follows the width: 4000 * 553 / 6000 = 368.67, stored as 369.
    QTest::newRow("6000x4000 photograph") << QSize(6000, 4000) << QSize(page, 369);
    // Here 100 * 553 / 554 = 99.82, so the height must round to 100; cutting off the fraction
    // would give 99.
    QTest::newRow("just wider than the page") << QSize(page + 1, 100) << QSize(page, 100);
    QTest::newRow("as wide as the page") << QSize(page, 50) << QSize(page, 50);
    // Narrower pictures keep their size and are not enlarged to the page.
    QTest::newRow("small diagram") << QSize(300, 200) << QSize(300, 200);
}

void tst_incoming::picturesWiderThanThePageAreStoredAtItsWidth()
{
    QFETCH(QSize, pasted);
    QFETCH(QSize, stored);
    // Pins the constant because the expected height of 369 in the data was worked out from it;
    // another page width would need new numbers there.
    QCOMPARE(Rtf::TextWidthPixels, 553); // A4 less its margins at 96 dpi
    QImage image(pasted, QImage::Format_RGB32);
    image.fill(Qt::blue);
    PastingField field;
    QMimeData data;
    data.setImageData(image);
    field.insertFromMimeData(&data);

    // What is stored is the RTF the field gives: read back, its one picture
    // has the stored size in pixels, shown at that size.
    const QByteArray rtf = field.textRtf();
    const QByteArray size = QByteArray("\\picw") + QByteArray::number(stored.width()) +
                            QByteArray("\\pich") + QByteArray::number(stored.height());
    QVERIFY2(rtf.contains(size), size.constData());
    // RTF gives the display size in twips, 1440 to the inch, so at 96 dpi a pixel is 15 twips: a
    // width of 553 is written as 8295.
    const QByteArray shown = QByteArray("\\picwgoal") + QByteArray::number(stored.width() * 15);
    QVERIFY2(rtf.contains(shown), shown.constData());
    RichTextField back;
    back.setTextRtf(rtf);
    QCOMPARE(pictureCount(back.document()), 1);
}

void tst_incoming::mediaTypeBecomesAFileEndingInsideTheScratchFolder_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("ending");
    QTest::newRow("plain") << "mp3"
                           << "mp3";
    QTest::newRow("up and out") << "../x"
                                << "x";
    QTest::newRow("backslashes") << "..\\..\\boot.ini"
                                 << "ini";
    // A slash must separate and not just be removed: dropping it would join the parts to
    // "etcpasswd", not give "passwd".
    QTest::newRow("absolute path") << "/etc/passwd"
                                   << "passwd";
    QTest::newRow("two endings") << "part1.wav"
                                 << "wav";
    QTest::newRow("blanks and signs") << "w a-v"
                                      << "wav";
    // Only the first eight characters are kept.
    QTest::newRow("long") << "averyverylongending"
                          << "averyver";
    // When no usable character is left, as here and in the next row, the ending falls back to
    // "dat", so a scratch file still gets one.
    QTest::newRow("nothing left") << "../"
                                  << "dat";
    QTest::newRow("letters not ASCII") << "声音"
                                       << "dat";
}

void tst_incoming::mediaTypeBecomesAFileEndingInsideTheScratchFolder()
{
    QFETCH(QString, type);
    QFETCH(QString, ending);
    QCOMPARE(ScratchDir::cleanExtension(type), ending);
}

void tst_incoming::soundWithAHostileTypePlaysFromTheScratchFolder()
{
    const QByteArray bytes("RIFF....WAVEfmt a sound");
    // The type goes in by SQL, as a value already in the database would be, so the cleaning has to
    // happen when the sound is played and not when it is stored.
    Db::exec(QStringLiteral("insert into shiti (id, duomeiti, duomeititype) values (?, ?, ?)"),
             {QStringLiteral("S1"), bytes, QStringLiteral("../x")});
    const RecordsetPtr row =
        OpenRecordset(QStringLiteral("select * from shiti where id = ?"), {QStringLiteral("S1")});
    QWidget window;
    SoundControls sound(&window);
    sound.showQuestion(*row);

    const QDir scratch(ScratchDir::path());
    // The cast gives null if the controls were built with a player other than the fake, and the
    // check after it stops the test before the pointer is used.
    auto* player = qobject_cast<MediaPlayerFake*>(sound.MediaPlayer1);
    QVERIFY(player);
    // The file is named by a number and the cleaned ending: "../x" becomes "x", and the sound
    // becomes 1.x inside the scratch folder.
    QCOMPARE(player->fileName(), scratch.filePath(QStringLiteral("1.x")));
    QFile played(scratch.filePath(QStringLiteral("1.x")));
    QVERIFY(played.open(QIODevice::ReadOnly));
    QCOMPARE(played.readAll(), bytes);
    // This path resolves to a file x beside the scratch folder, where the raw type would point.
    QVERIFY(!QFileInfo::exists(scratch.filePath(QStringLiteral("../x"))));
}

void tst_incoming::failedExportLeavesNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("student workbook") << "students";
    QTest::newRow("results workbook") << "results";
    QTest::newRow("paper analysis workbook") << "analysis";
    QTest::newRow("report as PDF") << "pdf";
}

void tst_incoming::failedExportLeavesNoFile()
{
    QFETCH(QString, kind);
    Db::exec(QStringLiteral("insert into student (id, name) values ('E1', '赵一')"));
    // The target is a folder: everything is written, but nothing can take
    // its place, so the export fails at the very end.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.file"));
    QVERIFY(QDir().mkdir(target));
    const QList<GridColumn> columns{{QStringLiteral("学号"), QStringLiteral("id")},
                                    {QStringLiteral("姓名"), QStringLiteral("name")}};
    const RecordsetPtr rows = OpenRecordset(QStringLiteral("select * from student"));
    // The workbook writers return a problem text that is empty on success, while exportPdf returns
    // true on success, so both are turned into one flag.
    bool failed = false;
    if (kind == QLatin1String("students")) {
        failed = !StudentExport::writeXlsx(target, *rows, columns, {}).isEmpty();
    } else if (kind == QLatin1String("results")) {
        failed = !ResultsWorkbook::write(target, *rows, columns).isEmpty();
    } else if (kind == QLatin1String("analysis")) {
        failed = !AnalysisWorkbook::write(target, PaperAnalysis::Result()).isEmpty();
    } else {
        ReportEngine report(ReportLayouts::chengjiReport(QStringLiteral("实验中学")));
        report.setRecordset(OpenRecordset(QStringLiteral("select * from kaoshichengji")));
        failed = !report.exportPdf(target);
    }
    QVERIFY(failed);
    // The folder made above must be the sole entry, so a temporary file written beside the target
    // has to be gone after the failure.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("out.file")});
    QVERIFY(QFileInfo(target).isDir());

    // The same export to a file that can be written succeeds and leaves only it.
    const QString good = dir.filePath(QStringLiteral("good.file"));
    // Shows that the failure came from the target and not from the data. The PDF case sets no
    // recordset here, so a report without one must still export.
    if (kind == QLatin1String("students"))
        QCOMPARE(StudentExport::writeXlsx(good, *rows, columns, {}), QString());
    else if (kind == QLatin1String("results"))
        QCOMPARE(ResultsWorkbook::write(good, *rows, columns), QString());
    else if (kind == QLatin1String("analysis"))
        QCOMPARE(AnalysisWorkbook::write(good, PaperAnalysis::Result()), QString());
    else
        QVERIFY(
            ReportEngine(ReportLayouts::chengjiReport(QStringLiteral("实验中学"))).exportPdf(good));
    // Listing files alone leaves out the folder out.file, which is still there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("good.file")});
    QVERIFY(QFileInfo(good).size() > 0);
}

void tst_incoming::cancelledExportKeepsTheFileThatWasThere()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("students.xlsx"));
    {
        // The inner scope closes the file, which writes out its buffered text before the export
        // starts.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the workbook of last term");
    }
    Db::exec(QStringLiteral("insert into student (id, name) values ('E1', '赵一')"));
    const RecordsetPtr rows = OpenRecordset(QStringLiteral("select * from student"));
    // The callback returns false, which tells the writer to stop. Cancelling is reported through
    // the same text that carries problems, so a caller sees it as not empty.
    const QString result =
        StudentExport::writeXlsx(target, *rows, {{QStringLiteral("学号"), QStringLiteral("id")}},
                                 [](int, int) { return false; });
    QCOMPARE(result, QStringLiteral("导出已取消。"));
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The old content must match byte for byte, so the export may not open the target for writing
    // before it is sure to finish.
    QCOMPARE(kept.readAll(), QByteArray("the workbook of last term"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("students.xlsx")});
}

// QTEST_MAIN creates the application object that the widgets in these tests need. The moc output
// is included after it because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(tst_incoming)
#include "tst_incoming.moc"
