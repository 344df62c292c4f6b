// Zip packages through the kept library: a package made and rewritten keeps its
// entries, their order and compression (an OpenDocument file's "mimetype"
// first, stored, sizes in its header), and damaged or oversized entries are
// refused rather than read.
#include "examadmin/zip/ZipArchive.h"

#include <QtEndian>
#include <QtTest>

class tst_ziparchive : public QObject
{
    Q_OBJECT

private slots:
    void rewriteKeepsOrderAndCompression();
    void refusedEntries_data();
    void refusedEntries();

private:
    // A package as a word processor's writer makes it: "mimetype" stored,
    // the rest deflated.
    static QByteArray package(const QList<QPair<QString, QByteArray>>& entries);
};

QByteArray tst_ziparchive::package(const QList<QPair<QString, QByteArray>>& entries)
{
    return ZipArchive::make(entries, {QStringLiteral("mimetype")});
}

void tst_ziparchive::rewriteKeepsOrderAndCompression()
{
    const QByteArray content = QByteArray("<text>").repeated(5000);
    const QByteArray picture(100000, '\x5a');
    const ZipArchive zip(
        package({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                 {QStringLiteral("content.xml"), content},
                 {QStringLiteral("Pictures/Picture1"), picture},
                 {QStringLiteral("styles.xml"), "<styles/>"}}));
    QVERIFY(zip.ok());
    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(5000, '\x11');
    const QByteArray again = zip.rewritten({{QStringLiteral("Pictures/Picture1"), jpeg}});
    QVERIFY(!again.isEmpty());

    // The first local header: "mimetype", stored, sizes in the header.
    QCOMPARE(qFromLittleEndian<quint32>(again.constData()), quint32(0x04034b50));
    QCOMPARE(qFromLittleEndian<quint16>(again.constData() + 6) & 0x8, 0);
    QCOMPARE(qFromLittleEndian<quint16>(again.constData() + 8), quint16(0));
    QCOMPARE(again.mid(30, 8), QByteArray("mimetype"));

    const ZipArchive read(again);
    QVERIFY(read.ok());
    QCOMPARE(read.names(),
             (QStringList{QStringLiteral("mimetype"), QStringLiteral("content.xml"),
                          QStringLiteral("Pictures/Picture1"), QStringLiteral("styles.xml")}));
    QByteArray bytes;
    QVERIFY(read.read(QStringLiteral("Pictures/Picture1"), &bytes));
    QCOMPARE(bytes, jpeg);
    QVERIFY(read.read(QStringLiteral("content.xml"), &bytes));
    QCOMPARE(bytes, content);
    // The untouched entry kept its compression: far smaller than its text.
    QVERIFY2(again.size() < content.size() / 4 + jpeg.size() + 2000,
             qPrintable(QString::number(again.size())));
}

void tst_ziparchive::refusedEntries_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("larger than allowed") << "limit";
    QTest::newRow("damaged bytes") << "crc";
    QTest::newRow("missing") << "missing";
    QTest::newRow("no zip at all") << "text";
}

void tst_ziparchive::refusedEntries()
{
    QFETCH(QString, damage);
    QByteArray bytes = package({{QStringLiteral("sheet.xml"), QByteArray(200000, 'a')}});
    qint64 limit = 1 << 20;
    QString name = QStringLiteral("sheet.xml");
    if (damage == QLatin1String("limit"))
        limit = 1000;
    else if (damage == QLatin1String("crc")) {
        // A byte in the middle of the entry's compressed data.
        const qsizetype data = 30 + qFromLittleEndian<quint16>(bytes.constData() + 26) +
                               qFromLittleEndian<quint16>(bytes.constData() + 28);
        const quint32 packed = qFromLittleEndian<quint32>(bytes.constData() + 18);
        QVERIFY(packed > 16);
        bytes[data + packed / 2] = char(bytes.at(data + packed / 2) ^ 0x40);
    } else if (damage == QLatin1String("missing"))
        name = QStringLiteral("other.xml");
    else
        bytes = "PK but not a zip";
    const ZipArchive zip(bytes);
    QByteArray read = "untouched";
    QVERIFY(!zip.read(name, &read, limit));
    QCOMPARE(read, QByteArray("untouched"));
    QCOMPARE(zip.ok(), damage != QLatin1String("text"));
}

QTEST_GUILESS_MAIN(tst_ziparchive)
#include "tst_ziparchive.moc"
