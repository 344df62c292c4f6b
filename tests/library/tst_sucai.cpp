/*
 * Drives two windows with Qt Test: inputsucai, which stores picture files as rows of the table
 * sucai, and sucai, which searches those rows and shows, moves, copies and deletes them. Rows get
 * into the table either through the import window or directly through addItem(), and tests check
 * the result in the widgets, in the database and in the recorded messages. A test that expects a
 * yes/no question queues its answer with Messages::setNextAnswers() before the click, because the
 * question is asked while the click is handled. The database, the temporary folder and the message
 * record are set up anew by init() for each run, so no test relies on rows left by another.
 */
#include "LibraryFixture.h"
#include "TestDatabase.h"

#include "common/ui/DataGrid.h"
#include "common/ui/RichTextField.h"
#include "common/util/Messages.h"
#include "examadmin/questionbank/SucaiLibrary.h"
#include "examadmin/questionbank/inputsucai.h"
#include "examadmin/questionbank/sucai.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/WindowCatalog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileSystemModel>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

using namespace LibraryFixture;

// The library browser and the import window, driven as a teacher drives them.
class tst_sucai : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every test function and, for data-driven ones,
    // around every row. A slot whose name ends in _data is not a test itself: it supplies the rows
    // for the test of the same name.
    void init();
    void cleanup();
    void pictureTypeAndDescription_data();
    void pictureTypeAndDescription();
    void storeOneAndFindItByCategory();
    void storeWithoutFileName();
    void storeRefusedFiles_data();
    void storeRefusedFiles();
    void clickingAnEntryGivesItsFullPath();
    void fileListIsSortedByName();
    void batchStoresSelectedEntries();
    void batchAnsweredNoStoresNothing();
    void batchSkipsBadFilesAndSaysWhy();
    void batchCancelledKeepsWhatWasStored();
    void searchFilters_data();
    void searchFilters();
    void moveCommands_data();
    void moveCommands();
    void dragMovesOnRelease();
    void nonPictureItemKeepsPreviousPicture();
    void copyPictureIntoRichTextField();
    void copyWithoutPictureDoesNothing();
    void deleteAsks_data();
    void deleteAsks();
    void addOpensImportWindow();
    void folderTreeShowsTheChosenFolder();

private:
    QString folderWith(const QStringList& names);
    inputsucai* openImport();
    sucai* openBrowser();
    void clickEntry(inputsucai* window, const QString& name,
                    Qt::KeyboardModifiers = Qt::NoModifier);
    void search(sucai* window, const QString& category, const QString& text = QString(),
                bool byText = false);
    void addItem(const QString& category, const QString& description, const QByteArray& bytes);

    // Replaced in init() and released in cleanup(), after the windows that use it are gone.
    std::unique_ptr<TestDatabase> m_db;
    // Holds the files a test writes. It is not reset in cleanup(); the next init() replaces it,
    // which removes the old folder.
    std::unique_ptr<QTemporaryDir> m_files;
};

namespace {

// Gives a 160 x 100 picture in one colour derived from the name, encoded to suit its suffix. The
// hue is the hash modulo 360, so it stays within the 0 to 359 that fromHsv() accepts. Equal names
// give equal pictures, but different names could share a hue; a test that needs two distinct
// pictures must use names that differ here. Qt can read GIF but not write it, so a .gif name gets
// PNG bytes.
QByteArray pictureBytes(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    const QColor colour = QColor::fromHsv(int(qHash(name) % 360), 160, 200);
    const char* format = suffix == QStringLiteral("jpg")   ? "JPEG"
                         : suffix == QStringLiteral("bmp") ? "BMP"
                         : suffix == QStringLiteral("gif") ? "PNG" // read by content, not by name
                                                           : "PNG";
    return encoded(picture(160, 100, colour), format);
}

// The column name is joined into the SQL because a placeholder can stand only for a value; the
// description is bound. Rows are found by description, so a test should give its items distinct
// ones. An invalid result means that no row has it.
QVariant itemValue(const QString& description, const QString& column)
{
    return Db::scalar(QStringLiteral("select ") + column +
                          QStringLiteral(" from sucai where miaoshu = ?"),
                      {description});
}

int itemCount()
{
    return Db::scalar(QStringLiteral("select count(*) from sucai")).toInt();
}

// A twip is 1/1440 inch. At 96 dpi, 30 twips are 30 * 96 / 1440 = 2 pixels and 10 twips are 0.67,
// rounded to 1. Each axis uses its own dpi.
QPoint twipsToPixels(QPoint twips, QWidget* w)
{
    return QPoint(qRound(twips.x() * w->logicalDpiX() / 1440.0),
                  qRound(twips.y() * w->logicalDpiY() / 1440.0));
}

} // namespace

// Recording is on before any window opens, and the record is emptied, so a test can compare the
// whole list of messages with what it expects.
void tst_sucai::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_files = std::make_unique<QTemporaryDir>();
    Messages::startRecording();
    Messages::clearRecorded();
}

// The order matters: windows are closed first, then the database they work on is released.
void tst_sucai::cleanup()
{
    for (const char* name : {"sucai", "inputsucai"})
        if (QWidget* w = AdminWindows::find(QString::fromLatin1(name)))
            w->close();
    // Objects passed to deleteLater() are destroyed only when their DeferredDelete event is
    // delivered. Sending these events here destroys such windows now, while the database still
    // exists, and keeps them from being found by the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Messages::stopRecording();
    m_db.reset();
}

// Writes one generated picture per name into the folder "pics" and returns its path. A second call
// in the same test would add to the same folder. fileListIsSortedByName() relies on the name
// "pics".
QString tst_sucai::folderWith(const QStringList& names)
{
    const QString folder = m_files->filePath(QStringLiteral("pics"));
    QDir().mkpath(folder);
    for (const QString& name : names)
        writeFile(QDir(folder).filePath(name), pictureBytes(name));
    return folder;
}

// A window that is not exposed in time gives only a warning, and the test goes on with it.
inputsucai* tst_sucai::openImport()
{
    auto* window = AdminWindows::open<inputsucai>();
    if (!QTest::qWaitForWindowExposed(window))
        qWarning("window not exposed");
    return window;
}

// Opens the browser by name through the window catalog, so the catalog entry is exercised too, and
// then fetches the typed pointer.
sucai* tst_sucai::openBrowser()
{
    AdminWindows::open(QStringLiteral("sucai"), WindowCatalog::factory(QStringLiteral("sucai")));
    auto* window = AdminWindows::find<sucai>();
    if (!QTest::qWaitForWindowExposed(window))
        qWarning("window not exposed");
    return window;
}

// Clicks the entry with real mouse events, so selection and modifiers work as they do for a user.
// A failed QCOMPARE here returns only from this helper; the calling test carries on and its later
// checks run as well.
void tst_sucai::clickEntry(inputsucai* window, const QString& name, Qt::KeyboardModifiers mods)
{
    const QList<QListWidgetItem*> found = window->File1->findItems(name, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    QListWidget* list = window->File1;
    // The click lands at viewport coordinates, so the entry must be scrolled into view before its
    // rectangle is taken.
    list->scrollToItem(found.at(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods,
                      list->visualItemRect(found.at(0)).center());
}

// Sets both filters and clicks the search button. A null category unticks the category filter,
// while an empty but non-null one would leave it ticked; the text filter follows byText alone.
// Every call sets all four inputs, so nothing carries over from an earlier search.
void tst_sucai::search(sucai* window, const QString& category, const QString& text, bool byText)
{
    window->Check1->setChecked(!category.isNull());
    window->zhufenlei->setEditText(category);
    window->Check2->setChecked(byText);
    window->Text1->setText(text);
    QTest::mouseClick(window->chaxun, Qt::LeftButton);
}

// Inserts a row without the import window, so it can also store bytes that the window would
// refuse, such as plain text. The type is "png" whatever the bytes are, and both picture columns
// get the same content.
void tst_sucai::addItem(const QString& category, const QString& description,
                        const QByteArray& bytes)
{
    // Counts on across tests, so ids never repeat within a run. The id is "8" followed by the
    // counter padded to 17 digits, 18 characters in all: the first ends in ...001, the second in
    // ...002.
    static int n = 0;
    Db::exec(QStringLiteral("insert into sucai (id, zhufenlei, miaoshu, PictureType, picture, "
                            "forcache) values (?, ?, ?, ?, ?, ?)"),
             {QStringLiteral("8%1").arg(++n, 17, 10, QLatin1Char('0')), category, description,
              QStringLiteral("png"), bytes, bytes});
}

// The type starts after the first dot of the file name and the description ends before the last
// one, so "scan.2024.png" gives "2024.png" and "scan.2024". Dots in folder names don't count, and
// a name without a dot has an empty type and is its own description.
void tst_sucai::pictureTypeAndDescription_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("description");
    QTest::newRow("plain") << QStringLiteral("/home/t/pics/map.jpg") << QStringLiteral("jpg")
                           << QStringLiteral("map");
    QTest::newRow("dotted folder")
        << QStringLiteral("/home/t/a.b/map.jpg") << QStringLiteral("jpg") << QStringLiteral("map");
    QTest::newRow("long extension")
        << QStringLiteral("/p/photo.jpeg") << QStringLiteral("jpeg") << QStringLiteral("photo");
    QTest::newRow("two dots") << QStringLiteral("/p/scan.2024.png") << QStringLiteral("2024.png")
                              << QStringLiteral("scan.2024");
    QTest::newRow("no extension") << QStringLiteral("/p/README") << QStringLiteral("")
                                  << QStringLiteral("README");
    QTest::newRow("short name") << QStringLiteral("/p/a.gif") << QStringLiteral("gif")
                                << QStringLiteral("a");
    QTest::newRow("chinese") << QStringLiteral("/p/长江.bmp") << QStringLiteral("bmp")
                             << QStringLiteral("长江");
}

void tst_sucai::pictureTypeAndDescription()
{
    QFETCH(QString, path);
    QFETCH(QString, type);
    QFETCH(QString, description);
    QCOMPARE(SucaiLibrary::pictureType(path), type);
    // pictureType() takes the full path, but batchDescription() takes the bare file name.
    QCOMPARE(SucaiLibrary::batchDescription(QFileInfo(path).fileName()), description);
}

// Follows one picture from the file list through the import window into the table and back out
// through a search in the browser.
void tst_sucai::storeOneAndFindItByCategory()
{
    const QString folder = folderWith({QStringLiteral("map.jpg"), QStringLiteral("sea.png")});
    inputsucai* import = openImport();
    import->setFolder(folder);
    clickEntry(import, QStringLiteral("map.jpg"));
    QCOMPARE(import->filename->text(), QDir(folder).filePath(QStringLiteral("map.jpg")));
    import->kebie->setEditText(QStringLiteral("地理"));
    typeText(import->Text2, QStringLiteral("中国地图"));
    QTest::mouseClick(import->Command1, Qt::LeftButton);

    // A single store that succeeds shows no message; the row and the emptied description field are
    // the signs of success.
    QVERIFY(Messages::recorded().isEmpty());
    QCOMPARE(itemCount(), 1);
    // Both picture columns must hold the file byte for byte. Decoding and encoding a JPEG again
    // would change the bytes and fail here.
    const QByteArray bytes = readFile(import->filename->text());
    QCOMPARE(itemValue(QStringLiteral("中国地图"), QStringLiteral("picture")).toByteArray(), bytes);
    QCOMPARE(itemValue(QStringLiteral("中国地图"), QStringLiteral("forcache")).toByteArray(),
             bytes);
    QCOMPARE(itemValue(QStringLiteral("中国地图"), QStringLiteral("PictureType")).toString(),
             QStringLiteral("jpg"));
    QCOMPARE(itemValue(QStringLiteral("中国地图"), QStringLiteral("zhufenlei")).toString(),
             QStringLiteral("地理"));
    // Only the description is emptied after storing; the path of the chosen file stays.
    QVERIFY(import->Text2->text().isEmpty());
    QCOMPARE(import->filename->text(), QDir(folder).filePath(QStringLiteral("map.jpg")));

    // A row of another category, so that the search has something to leave out.
    addItem(QStringLiteral("历史"), QStringLiteral("长城"), pictureBytes(QStringLiteral("x.png")));
    sucai* browser = openBrowser();
    // The browser opens with an empty grid; rows appear only after a search.
    QVERIFY(browser->DataGrid1->model()->rowCount() == 0);
    // Part of the category is enough: "地" is contained in "地理" but not in "历史".
    search(browser, QStringLiteral("地"));
    QCOMPARE(browser->DataGrid1->model()->rowCount(), 1);
    QCOMPARE(browser->DataGrid1->model()->index(0, 0).data().toString(),
             QStringLiteral("中国地图"));
    QCOMPARE(browser->DataGrid1->model()->index(0, 1).data().toString(), QStringLiteral("地理"));
    // No row has been selected by the test, so this also shows that a search makes its first row
    // current.
    QCOMPARE(browser->miaoshu->toPlainText(), QStringLiteral("中国地图"));
    QCOMPARE(browser->shownPicture().size(), QSize(160, 100));
    QCOMPARE(browser->Image1->pixmap().size(), QSize(160, 100));
}

void tst_sucai::storeWithoutFileName()
{
    inputsucai* import = openImport();
    import->filename->clear();
    QTest::mouseClick(import->Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("请先读取素材！")});
    QCOMPARE(itemCount(), 0);
}

// Each message is only the part that follows the path; the test puts the path in front. An empty
// name marks the row whose file is never written.
void tst_sucai::storeRefusedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message"); // after the path
    QTest::newRow("empty") << QStringLiteral("empty.png") << QByteArray()
                           << QStringLiteral(" 无 内 容 或 不 存 在 !");
    QTest::newRow("missing") << QStringLiteral("") << QByteArray()
                             << QStringLiteral(" 无 内 容 或 不 存 在 !");
    // The .jpg suffix doesn't help: the content has to be a picture.
    QTest::newRow("not a picture")
        << QStringLiteral("notes.jpg") << QByteArray("plain text, not a picture")
        << QStringLiteral("：不是图片，未保存！");
}

void tst_sucai::storeRefusedFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QString path = m_files->filePath(QStringLiteral("gone.png"));
    if (!name.isEmpty()) {
        path = m_files->filePath(name);
        writeFile(path, content);
    }
    inputsucai* import = openImport();
    import->filename->setText(path);
    import->Text2->setText(QStringLiteral("描述"));
    QTest::mouseClick(import->Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{path + message});
    QCOMPARE(itemCount(), 0);
    // Unlike a successful store, a refusal leaves the typed description in place and the window
    // open.
    QCOMPARE(import->Text2->text(), QStringLiteral("描述"));
    QVERIFY(import->isVisible());
}

void tst_sucai::clickingAnEntryGivesItsFullPath()
{
    const QString folder =
        folderWith({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")});
    inputsucai* import = openImport();
    // Before a folder is chosen, the window starts in the user's home folder.
    QCOMPARE(import->folder(), QDir::homePath());
    import->setFolder(folder);
    const QListWidget* list = import->File1;
    QCOMPARE(list->count(), 3);
    // Entry 2 is c.png because the list is sorted by name.
    clickEntry(import, list->item(2)->text());
    QCOMPARE(import->filename->text(), QDir(folder).filePath(QStringLiteral("c.png")));
}

// The files are created as pear, Apple, fig, so creation order would not pass. The subfolder must
// not appear among the files.
void tst_sucai::fileListIsSortedByName()
{
    const QString folder = folderWith(
        {QStringLiteral("pear.png"), QStringLiteral("Apple.png"), QStringLiteral("fig.png")});
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("sub")));
    inputsucai* import = openImport();
    import->setFolder(folder);
    QStringList shown;
    for (int i = 0; i < import->File1->count(); ++i)
        shown << import->File1->item(i)->text();
    QCOMPARE(shown, (QStringList{QStringLiteral("Apple.png"), QStringLiteral("fig.png"),
                                 QStringLiteral("pear.png")}));
    // The folder tree follows setFolder(): its current entry is the folder made by folderWith().
    QCOMPARE(import->Dir1->currentIndex().data().toString(), QStringLiteral("pics"));
}

// Two of three files are selected, so map.jpg must not be stored. They are clicked river first and
// lake second, but the batch goes by list order, so river.bmp is stored last.
void tst_sucai::batchStoresSelectedEntries()
{
    const QString folder = folderWith(
        {QStringLiteral("lake.gif"), QStringLiteral("map.jpg"), QStringLiteral("river.bmp")});
    inputsucai* import = openImport();
    import->setFolder(folder);
    import->kebie->setEditText(QStringLiteral("地理"));
    clickEntry(import, QStringLiteral("river.bmp"));
    clickEntry(import, QStringLiteral("lake.gif"), Qt::ControlModifier);
    Messages::setNextAnswers({true});
    QTest::mouseClick(import->Command2, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("您确认将资料保存到地理分类中吗？")});
    // The click only starts the batch. The files are stored later from the event loop, so right
    // after the click it is still running, with its button disabled and the progress bar shown;
    // QTRY_VERIFY below keeps the loop turning until it ends.
    QVERIFY(import->isBatchRunning());
    QVERIFY(!import->Command2->isEnabled());
    QVERIFY(import->jindu->isVisible());
    QTRY_VERIFY(!import->isBatchRunning());
    QVERIFY(import->Command2->isEnabled());
    QVERIFY(!import->jindu->isVisible());
    // Still only the question: a batch that stores everything adds no closing message.
    QCOMPARE(Messages::recorded().size(), 1);

    QCOMPARE(itemCount(), 2);
    for (const QString& name : {QStringLiteral("river"), QStringLiteral("lake")}) {
        QCOMPARE(itemValue(name, QStringLiteral("zhufenlei")).toString(), QStringLiteral("地理"));
        const QString file = name + (name == QStringLiteral("river") ? QStringLiteral(".bmp")
                                                                     : QStringLiteral(".gif"));
        QCOMPARE(itemValue(name, QStringLiteral("picture")).toByteArray(),
                 readFile(QDir(folder).filePath(file)));
        // The type comes from the file name, not the content: lake.gif holds PNG bytes and is
        // stored as "gif".
        QCOMPARE(itemValue(name, QStringLiteral("PictureType")).toString(),
                 QFileInfo(file).suffix());
    }
    // The last entry stored is left in filename, in list order.
    QCOMPARE(import->filename->text(), QDir(folder).filePath(QStringLiteral("river.bmp")));
}

void tst_sucai::batchAnsweredNoStoresNothing()
{
    const QString folder = folderWith({QStringLiteral("river.bmp"), QStringLiteral("lake.gif")});
    inputsucai* import = openImport();
    import->setFolder(folder);
    import->File1->selectAll();
    Messages::setNextAnswers({false});
    QTest::mouseClick(import->Command2, Qt::LeftButton);
    QCOMPARE(Messages::recorded().size(), 1);
    QVERIFY(!import->isBatchRunning());
    // Lets the event loop run, since a batch that had started despite the answer would store its
    // files only there.
    QTest::qWait(20);
    QCOMPARE(itemCount(), 0);
    QVERIFY(import->Command2->isEnabled());
}

// The bad files b.png and c.txt lie between two good ones, so finding d in the table shows that
// the batch goes on after a failure.
void tst_sucai::batchSkipsBadFilesAndSaysWhy()
{
    const QString folder = folderWith({QStringLiteral("a.png"), QStringLiteral("d.png")});
    writeFile(QDir(folder).filePath(QStringLiteral("b.png")), QByteArray());
    writeFile(QDir(folder).filePath(QStringLiteral("c.txt")), "not a picture");
    inputsucai* import = openImport();
    import->setFolder(folder);
    import->File1->selectAll();
    Messages::setNextAnswers({true});
    QTest::mouseClick(import->Command2, Qt::LeftButton);
    QTRY_VERIFY(!import->isBatchRunning());
    QCOMPARE(itemCount(), 2);
    QVERIFY(itemValue(QStringLiteral("a"), QStringLiteral("id")).isValid());
    QVERIFY(itemValue(QStringLiteral("d"), QStringLiteral("id")).isValid());
    // Message 0 is the question and message 1 the summary, which gives the number stored and then
    // each skipped file with its reason, in list order.
    QCOMPARE(Messages::recorded().size(), 2);
    QCOMPARE(Messages::recorded().at(1), QStringLiteral("已保存2个素材。\n以下文件未保存：\n"
                                                        "b.png：文件为空\nc.txt：不是图片"));
}

// The click starts the batch, and the direct call to saveNextOfBatch() stores exactly one file
// before the event loop gets to run. Don't process events between the two, or more files may be
// stored and the counts below would no longer hold.
void tst_sucai::batchCancelledKeepsWhatWasStored()
{
    const QString folder =
        folderWith({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")});
    inputsucai* import = openImport();
    import->setFolder(folder);
    import->File1->selectAll();
    Messages::setNextAnswers({true});
    QTest::mouseClick(import->Command2, Qt::LeftButton);
    // The first file, then "取消" before the second.
    import->saveNextOfBatch();
    QCOMPARE(itemCount(), 1);
    QVERIFY(import->quxiao->isVisible());
    QTest::mouseClick(import->quxiao, Qt::LeftButton);
    QTRY_VERIFY(!import->isBatchRunning());
    QCOMPARE(itemCount(), 1);
    QVERIFY(itemValue(QStringLiteral("a"), QStringLiteral("id")).isValid());
    // Three files were selected and one was stored, so two are reported as not saved. The stored
    // one is kept, not rolled back.
    QCOMPARE(Messages::recorded().last(),
             QStringLiteral("已保存1个素材。\n批量保存已取消，其余2个文件未保存。"));
    QVERIFY(import->Command2->isEnabled());
}

// Expected rows are in ascending order of description, which is not the order in which the test
// inserts them. With no filter ticked the search is refused with a message; a search that finds
// nothing is silent.
void tst_sucai::searchFilters_data()
{
    QTest::addColumn<QString>("category"); // null: not ticked
    QTest::addColumn<bool>("byText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing ticked") << QString() << false << QString() << QStringList()
                                    << QStringLiteral("请选择至少一个查询项目！");
    QTest::newRow("category contains")
        << QStringLiteral("地") << false << QString()
        << QStringList{QStringLiteral("山脉"), QStringLiteral("河流")} << QString();
    QTest::newRow("description contains") << QString() << true << QStringLiteral("河")
                                          << QStringList{QStringLiteral("河流")} << QString();
    // The filters narrow each other: "地理" alone matches two rows, and "山" in the description
    // leaves one.
    QTest::newRow("both") << QStringLiteral("地理") << true << QStringLiteral("山")
                          << QStringList{QStringLiteral("山脉")} << QString();
    // The apostrophe must reach the database as data and not end an SQL string.
    QTest::newRow("quote") << QString() << true << QStringLiteral("O'Neil")
                           << QStringList{QStringLiteral("O'Neil像")} << QString();
    // In SQL LIKE, "%" matches any text and would find all four rows. Taken literally it finds
    // only the description that contains it.
    QTest::newRow("percent is a character") << QString() << true << QStringLiteral("%")
                                            << QStringList{QStringLiteral("100%纯")} << QString();
    // As a LIKE wildcard "_" stands for any one character and would match all four rows; taken
    // literally it matches none.
    QTest::newRow("underscore is a character")
        << QString() << true << QStringLiteral("_") << QStringList() << QString();
    QTest::newRow("nothing found")
        << QStringLiteral("化学") << false << QString() << QStringList() << QString();
}

void tst_sucai::searchFilters()
{
    QFETCH(QString, category);
    QFETCH(bool, byText);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QFETCH(QString, message);
    const QByteArray bytes = pictureBytes(QStringLiteral("p.png"));
    addItem(QStringLiteral("地理"), QStringLiteral("河流"), bytes);
    addItem(QStringLiteral("地理"), QStringLiteral("山脉"), bytes);
    addItem(QStringLiteral("历史"), QStringLiteral("O'Neil像"), bytes);
    addItem(QStringLiteral("物理"), QStringLiteral("100%纯"), bytes);
    sucai* browser = openBrowser();
    search(browser, category, text, byText);
    QCOMPARE(Messages::recorded(), message.isEmpty() ? QStringList() : QStringList{message});
    QStringList shown;
    for (int row = 0; row < browser->DataGrid1->model()->rowCount(); ++row)
        shown << browser->DataGrid1->model()->index(row, 0).data().toString();
    QCOMPARE(shown, found);
}

// Each arrow button moves the picture by 10 twips, with right and down positive, and huifu puts it
// back at 0, 0.
void tst_sucai::moveCommands_data()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QPoint>("twips"); // left, top
    QTest::newRow("right three times")
        << QStringList{QStringLiteral("youyi"), QStringLiteral("youyi"), QStringLiteral("youyi")}
        << QPoint(30, 0);
    QTest::newRow("right three, back")
        << QStringList{QStringLiteral("youyi"), QStringLiteral("youyi"), QStringLiteral("youyi"),
                       QStringLiteral("huifu")}
        << QPoint(0, 0);
    QTest::newRow("left") << QStringList{QStringLiteral("zuoyi")} << QPoint(-10, 0);
    QTest::newRow("up twice") << QStringList{QStringLiteral("shangyi"), QStringLiteral("shangyi")}
                              << QPoint(0, -20);
    QTest::newRow("down, left") << QStringList{QStringLiteral("xiayi"), QStringLiteral("zuoyi")}
                                << QPoint(-10, 10);
    // Shows that positions add up in twips. At 96 dpi, 30 steps make 300 twips, or 20 pixels;
    // rounding each step to a whole pixel would give 30.
    QTest::newRow("many downs") << QStringList(30, QStringLiteral("xiayi")) << QPoint(0, 300);
}

void tst_sucai::moveCommands()
{
    QFETCH(QStringList, buttons);
    QFETCH(QPoint, twips);
    addItem(QStringLiteral("地理"), QStringLiteral("河流"), pictureBytes(QStringLiteral("p.png")));
    sucai* browser = openBrowser();
    search(browser, QStringLiteral("地理"));
    for (const QString& name : buttons) {
        // Buttons are looked up by object name, so the names in the data rows must match those set
        // in the window.
        auto* b = browser->findChild<QPushButton*>(name);
        QVERIFY2(b, qPrintable(name));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QCOMPARE(QPoint(browser->placement().left(), browser->placement().top()), twips);
    // pos() is relative to the parent widget, so this holds only while the picture is a child of
    // Frame1, as checked next.
    QCOMPARE(browser->Image1->pos(), twipsToPixels(twips, browser));
    QCOMPARE(browser->Image1->parentWidget(), browser->Frame1);
}

// Mouse positions are relative to the picture, which stays still until release, so the distance
// moved is simply release minus press: (50, 35) - (20, 20) = (30, 15) pixels.
void tst_sucai::dragMovesOnRelease()
{
    addItem(QStringLiteral("地理"), QStringLiteral("河流"), pictureBytes(QStringLiteral("p.png")));
    sucai* browser = openBrowser();
    search(browser, QStringLiteral("地理"));
    QLabel* image = browser->Image1;
    const QPoint start = image->pos();
    QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseMove(image, QPoint(50, 35));
    QCOMPARE(image->pos(), start); // does not follow the pointer
    QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, QPoint(50, 35));
    // The reverse of twipsToPixels(): at 96 dpi, 30 and 15 pixels are 450 and 225 twips.
    const QPoint twips(qRound(30 * 1440.0 / browser->logicalDpiX()),
                       qRound(15 * 1440.0 / browser->logicalDpiY()));
    QCOMPARE(QPoint(browser->placement().left(), browser->placement().top()), twips);
    QCOMPARE(image->pos(), start + QPoint(30, 15));

    // A drag back and up.
    QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, QPoint(10, 30));
    // The second drag adds (-30, -10) to the first one's (30, 15), which leaves (0, 5) from the
    // start.
    QCOMPARE(image->pos(), start + QPoint(0, 5));
}

// Selecting an item whose bytes are not a picture changes the description but leaves the last
// picture shown. Moving back to a picture item replaces it again.
void tst_sucai::nonPictureItemKeepsPreviousPicture()
{
    addItem(QStringLiteral("地理"), QStringLiteral("1河流"), pictureBytes(QStringLiteral("p.png")));
    addItem(QStringLiteral("地理"), QStringLiteral("2文字"), QByteArray("just some notes"));
    addItem(QStringLiteral("地理"), QStringLiteral(""), pictureBytes(QStringLiteral("other.png")));
    sucai* browser = openBrowser();
    search(browser, QStringLiteral("地理"));
    // Rows by description: "", "1河流", "2文字".
    const QImage first = browser->shownPicture();
    QVERIFY(!first.isNull());
    browser->DataGrid1->selectRow(1);
    QCOMPARE(browser->miaoshu->toPlainText(), QStringLiteral("1河流"));
    const QImage river = browser->shownPicture();
    // Depends on pictureBytes() giving different colours for "p.png" and "other.png".
    QVERIFY(river != first);
    browser->DataGrid1->selectRow(2);
    QCOMPARE(browser->miaoshu->toPlainText(), QStringLiteral("2文字"));
    QCOMPARE(browser->shownPicture(), river);
    // QImage treats images of different formats as unequal, so the label's pixmap is converted to
    // the same format before comparing.
    QCOMPARE(browser->Image1->pixmap().toImage().convertToFormat(river.format()), river);
    browser->DataGrid1->selectRow(0);
    QCOMPARE(browser->miaoshu->toPlainText(), QString());
    QCOMPARE(browser->shownPicture(), first);
}

// Follows a picture from the table to the clipboard, into a rich-text field, out as RTF and into a
// second field, checking that its 90 x 60 size survives.
void tst_sucai::copyPictureIntoRichTextField()
{
    const QImage source = picture(90, 60, Qt::red);
    addItem(QStringLiteral("地理"), QStringLiteral("河流"), encoded(source, "PNG"));
    sucai* browser = openBrowser();
    search(browser, QStringLiteral("地理"));
    // Emptied first, so a picture found afterwards can only come from the click.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(browser->fuzhi, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("图片已经复制到内存剪切板中！")});
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data && data->hasImage());
    QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), QSize(90, 60));

    // Pasted into a question's rich-text field it is a picture of the
    // document, and saved with it.
    RichTextField field;
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    field.setFocus();
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    // A text document shows an embedded picture as one object replacement character, so this means
    // one picture and no other text.
    QCOMPARE(field.document()->toPlainText(), QString(QChar::ObjectReplacementCharacter));
    const QByteArray rtf = field.textRtf();
    QVERIFY(rtf.contains("\\pict"));
    RichTextField reloaded;
    reloaded.setTextRtf(rtf);
    const QTextCharFormat format = [&] {
        QTextCursor c(reloaded.document());
        // charFormat() describes the character before the cursor, so the cursor has to step past
        // the picture first.
        c.movePosition(QTextCursor::NextCharacter);
        return c.charFormat();
    }();
    QVERIFY(format.isImageFormat());
    QCOMPARE(QSizeF(format.toImageFormat().width(), format.toImageFormat().height()),
             QSizeF(90, 60));
}

// Covers both ways of having no picture: nothing searched yet, and a listed item whose bytes are
// not a picture. Neither click may show a message or touch the clipboard.
void tst_sucai::copyWithoutPictureDoesNothing()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    addItem(QStringLiteral("地理"), QStringLiteral("文字"), QByteArray("not a picture at all"));
    sucai* browser = openBrowser();
    QTest::mouseClick(browser->fuzhi, Qt::LeftButton);
    search(browser, QStringLiteral("地理"));
    QTest::mouseClick(browser->fuzhi, Qt::LeftButton);
    QVERIFY(Messages::recorded().isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("earlier"));
}

void tst_sucai::deleteAsks_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("yes") << true << QStringList{QStringLiteral("山脉")};
    QTest::newRow("no") << false << QStringList{QStringLiteral("山脉"), QStringLiteral("河流")};
}

// Checks both the table and the grid after the answer: "yes" removes the selected row from both,
// "no" leaves both as they were.
void tst_sucai::deleteAsks()
{
    QFETCH(bool, answer);
    QFETCH(QStringList, left);
    addItem(QStringLiteral("地理"), QStringLiteral("河流"), pictureBytes(QStringLiteral("p.png")));
    addItem(QStringLiteral("地理"), QStringLiteral("山脉"), pictureBytes(QStringLiteral("q.png")));
    sucai* browser = openBrowser();
    // Nothing listed: nothing to ask.
    QTest::mouseClick(browser->shanchu, Qt::LeftButton);
    QVERIFY(Messages::recorded().isEmpty());
    search(browser, QStringLiteral("地理"));
    // Rows are sorted by description, so 河流 is row 1 although it was inserted first.
    browser->DataGrid1->selectRow(1); // 河流
    Messages::setNextAnswers({answer});
    QTest::mouseClick(browser->shanchu, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("您确认删除吗？")});
    QStringList stored;
    RecordsetPtr rs = OpenRecordset(QStringLiteral("select miaoshu from sucai order by miaoshu"));
    for (int row = 0; row < rs->RecordCount(); ++row)
        stored << rs->valueAt(row, 0).toString();
    QCOMPARE(stored, left);
    QCOMPARE(browser->DataGrid1->model()->rowCount(), left.size());
}

// The subject is inserted before either window opens, so that both category lists can contain it.
void tst_sucai::addOpensImportWindow()
{
    QVERIFY(WindowCatalog::exists(QStringLiteral("sucai")));
    QVERIFY(WindowCatalog::exists(QStringLiteral("inputsucai")));
    Db::exec(QStringLiteral("insert into kebie (id, kebiemingcheng) values (?, ?)"),
             {QStringLiteral("k-geo"), QStringLiteral("地理")});
    sucai* browser = openBrowser();
    QCOMPARE(browser->windowTitle(), QStringLiteral("素材"));
    QTest::mouseClick(browser->tianjia, Qt::LeftButton);
    auto* import = AdminWindows::find<inputsucai>();
    QVERIFY(import);
    QVERIFY(import->isVisible());
    QVERIFY(browser->isVisible()); // not blocked, not closed
    // A second click must reuse the open import window, not create another.
    QTest::mouseClick(browser->tianjia, Qt::LeftButton);
    QCOMPARE(AdminWindows::find<inputsucai>(), import);
    // The category list offers the subject names.
    RecordsetPtr subjects = OpenRecordset(QStringLiteral("select * from kebie order by id"));
    QVERIFY(subjects->RecordCount() > 0);
    // Compared with the row count of the table, not with 1, so the check also holds if the
    // database comes with subjects of its own.
    QCOMPARE(import->kebie->count(), subjects->RecordCount());
    QCOMPARE(browser->zhufenlei->count(), subjects->RecordCount());
    QVERIFY(import->kebie->findText(QStringLiteral("地理")) >= 0);
    QVERIFY(browser->zhufenlei->findText(QStringLiteral("地理")) >= 0);
}

void tst_sucai::folderTreeShowsTheChosenFolder()
{
    // A folder far down a long level of the tree: once the levels above it
    // are read, the tree shows it, not the top of the file system.
    QTemporaryDir root;
    // The names a000 to a119 sort ahead of "zz", which pushes the chosen branch well below the
    // first visible rows.
    for (int i = 0; i < 120; ++i)
        QVERIFY(QDir(root.path()).mkdir(QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'))));
    const QString chosen = root.filePath(QStringLiteral("zz/pictures"));
    QVERIFY(QDir().mkpath(chosen));
    inputsucai* import = openImport();
    import->setFolder(chosen);
    // The chosen folder is current at once, but QFileSystemModel reads folders in the background,
    // and rows arriving later can push it out of view. The visible position is therefore polled,
    // for up to 20 seconds.
    QCOMPARE(import->Dir1->currentIndex().data(QFileSystemModel::FilePathRole).toString(), chosen);
    QTRY_VERIFY_WITH_TIMEOUT(import->Dir1->viewport()->rect().contains(
                                 import->Dir1->visualRect(import->Dir1->currentIndex())),
                             20000);
}

// The .moc file has to be included because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(tst_sucai)
#include "tst_sucai.moc"
