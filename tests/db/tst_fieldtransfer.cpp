/*
 * Writes a binary column to a scratch file with FieldToFile, reads a file into a column with
 * FileToField, and compares the bytes. Refusal shows differently in the two: FieldToFile returns
 * false and leaves the file as it was, while FileToField records a message and leaves the row
 * without a pending change. The tests work on the single row of shiti that rowWith creates, with a
 * fresh database and message recording started by init.
 */
#include "TestDatabase.h"

#include "common/db/FieldTransfer.h"
#include "common/util/Messages.h"
#include "common/util/ScratchDir.h"

#include <QtTest>

// Long binary values between a column and a file, byte for byte.
class tst_fieldtransfer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void columnToFileAndBack_data();
    void columnToFileAndBack();
    void shortOrNullColumnLeavesFileAlone_data();
    void shortOrNullColumnLeavesFileAlone();
    void shrinksALongerFile();
    void missingOrEmptyFileKeepsColumn_data();
    void missingOrEmptyFileKeepsColumn();

private:
    RecordsetPtr rowWith(const QVariant& value);
    static QByteArray pattern(int size);
    static QByteArray readFile(const QString& path);
    static void writeFile(const QString& path, const QByteArray& bytes);

    std::unique_ptr<TestDatabase> m_db;
};

void tst_fieldtransfer::init()
{
    m_db = std::make_unique<TestDatabase>();
    Messages::startRecording();
}

void tst_fieldtransfer::cleanup()
{
    Messages::stopRecording();
    m_db.reset();
}

// The i / 251 term shifts the sequence so that blocks of 256 bytes differ: byte 0 is 0, byte 256
// is 1 and byte 2048 is 8. A block written twice or in the wrong place therefore shows in the
// comparison.
QByteArray tst_fieldtransfer::pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff); // every byte value, NULs included
    return bytes;
}

QByteArray tst_fieldtransfer::readFile(const QString& path)
{
    QFile f(path);
    // The marker keeps an unreadable file apart from an empty one, so a check against expected
    // bytes fails instead of passing by accident.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void tst_fieldtransfer::writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

RecordsetPtr tst_fieldtransfer::rowWith(const QVariant& value)
{
    // Emptying the table first means id 'q' cannot clash with a row from an earlier call. The set
    // returned already stands on the new row.
    Db::exec(QStringLiteral("delete from shiti"));
    Db::exec(QStringLiteral("insert into shiti (id, shitineirong) values ('q', ?)"), {value});
    return OpenRecordset(QStringLiteral("select * from shiti where id = ?"), {QStringLiteral("q")});
}

void tst_fieldtransfer::columnToFileAndBack_data()
{
    QTest::addColumn<int>("size");
    // 8 bytes is the shortest value exported here, as 7 are refused further down. The sizes around
    // 2048 and 4096 catch a byte lost or doubled at those edges.
    for (int size : {8, 2047, 2048, 2049, 4095, 4096, 4097, 5000, 10000, 300000})
        QTest::addRow("%d bytes", size) << size;
}

void tst_fieldtransfer::columnToFileAndBack()
{
    QFETCH(int, size);
    const QByteArray bytes = pattern(size);
    RecordsetPtr rs = rowWith(bytes);
    const QString path = ScratchDir::file(QStringLiteral("1.rtf"));
    QVERIFY(FieldToFile(*rs, QStringLiteral("shitineirong"), path));
    QCOMPARE(readFile(path), bytes);

    // And back into another column of the row, written with Update.
    FileToField(*rs, QStringLiteral("shitixuanze1"), path);
    // FileToField leaves the value pending in the row, so without Update the select below would
    // not find it in the table.
    rs->Update();
    QCOMPARE(
        Db::scalar(QStringLiteral("select shitixuanze1 from shiti where id='q'")).toByteArray(),
        bytes);
    QVERIFY(Messages::recorded().isEmpty());
}

void tst_fieldtransfer::shortOrNullColumnLeavesFileAlone_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("Null") << QVariant();
    QTest::newRow("7 bytes") << QVariant(QByteArray("1234567"));
    QTest::newRow("empty") << QVariant(QByteArray(""));
}

void tst_fieldtransfer::shortOrNullColumnLeavesFileAlone()
{
    QFETCH(QVariant, value);
    RecordsetPtr rs = rowWith(value);
    const QString path = ScratchDir::file(QStringLiteral("a.rtf"));
    writeFile(path, "previous content");
    QVERIFY(!FieldToFile(*rs, QStringLiteral("shitineirong"), path));
    QCOMPARE(readFile(path), QByteArray("previous content"));
}

void tst_fieldtransfer::shrinksALongerFile()
{
    RecordsetPtr rs = rowWith(pattern(100));
    const QString path = ScratchDir::file(QStringLiteral("a.rtf"));
    // 9000 old bytes against 100 new ones: without truncation the file would keep 8900 bytes of
    // its former tail.
    writeFile(path, pattern(9000));
    QVERIFY(FieldToFile(*rs, QStringLiteral("shitineirong"), path));
    QCOMPARE(readFile(path), pattern(100));
}

void tst_fieldtransfer::missingOrEmptyFileKeepsColumn_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("empty file") << true;
    QTest::newRow("missing file") << false;
}

void tst_fieldtransfer::missingOrEmptyFileKeepsColumn()
{
    QFETCH(bool, exists);
    RecordsetPtr rs = rowWith(QByteArray("old value!"));
    const QString path = ScratchDir::file(QStringLiteral("1.rtf"));
    // columnToFileAndBack uses the same file name, so a leftover is removed before the missing
    // case relies on its absence.
    QFile::remove(path);
    if (exists)
        writeFile(path, QByteArray());
    FileToField(*rs, QStringLiteral("shitineirong"), path);
    QCOMPARE(Messages::recorded(), QStringList{path + QStringLiteral(" 无 内 容 或 不 存 在 !")});
    QVERIFY(!rs->isEditing());
    QCOMPARE(rs->Fields(QStringLiteral("shitineirong")).toByteArray(), QByteArray("old value!"));
}

QTEST_GUILESS_MAIN(tst_fieldtransfer)
#include "tst_fieldtransfer.moc"
