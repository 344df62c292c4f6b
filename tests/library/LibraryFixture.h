#pragma once

// Papers, questions with pictures and picture files for the tests of the
// material library and of paper printing.
#include "common/db/Database.h"
#include "common/rtf/MetafilePlayer.h"
#include "common/rtf/RtfImage.h"
#include "common/rtf/RtfWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace LibraryFixture {

// A picture of that size, filled with a colour and a diagonal, so that
// pictures of different tests differ.
inline QImage picture(int width, int height, QColor colour = QColor(40, 120, 200))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(0, 0, width, height);
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pieces of a rich-text field: text, or a picture (PNG/JPEG bytes, or a
// metafile with its display size).
struct Piece
{
    QString text;
    QByteArray picture;
    QSize metafileSize; // set for a metafile picture
};

// The RTF document the question editor would store for these pieces.
inline QByteArray rtf(const QList<Piece>& pieces)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    for (const Piece& piece : pieces) {
        if (!piece.text.isEmpty())
            cursor.insertText(piece.text);
        if (piece.picture.isEmpty())
            continue;
        const RtfImage::Kind kind = RtfImage::sniffKind(piece.picture);
        if (kind == RtfImage::Wmf || kind == RtfImage::Emf) {
            const QImage shown = MetafilePlayer::render(
                piece.picture,
                kind == RtfImage::Wmf ? MetafilePlayer::Format::Wmf : MetafilePlayer::Format::Emf,
                piece.metafileSize);
            cursor.insertImage(
                RtfImage::addImage(&doc, shown, QSizeF(piece.metafileSize), piece.picture, kind));
        } else {
            const QImage shown = QImage::fromData(piece.picture);
            cursor.insertImage(RtfImage::addImage(&doc, shown, {}, piece.picture, kind));
        }
    }
    return RtfWriter::write(&doc);
}

inline QByteArray rtf(const QString& text)
{
    return rtf(QList<Piece>{{text, {}, {}}});
}

inline void addPaper(const QString& id, const QString& title)
{
    Db::exec(QStringLiteral("insert into shitimulu (id, shitimiaoshu, timukebie) values (?, ?, ?)"),
             {id, title, QStringLiteral("数学")});
}

struct Question
{
    QString id;
    double paixu = 10;
    QString instructions;      // timushuoming of the question row
    QByteArray text;           // RTF, empty: Null
    QList<QByteArray> choices; // RTF of choices 1.., missing or empty: Null
};

// Adds the question to the bank and the paper.
inline void addQuestion(const QString& paper, const Question& q)
{
    QVariantList values{q.id, QStringLiteral("单选题"), q.instructions,
                        q.text.isEmpty() ? QVariant() : QVariant(q.text)};
    for (int i = 0; i < 6; ++i) {
        const QByteArray choice = i < q.choices.size() ? q.choices.at(i) : QByteArray();
        values << (choice.isEmpty() ? QVariant() : QVariant(choice));
    }
    Db::exec(QStringLiteral("insert into shiti (id, shitileixing, timushuoming, shitineirong, "
                            "shitixuanze1, shitixuanze2, shitixuanze3, shitixuanze4, "
                            "shitixuanze5, shitixuanze6) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             values);
    Db::exec(
        QStringLiteral("insert into shijuan (id, shitimuluid, shitiid, paixu, timushuoming) "
                       "values (?, ?, ?, ?, ?)"),
        QVariantList{QString(QStringLiteral("m") + q.id), paper, q.id, q.paixu, q.instructions});
}

// Types text into the focused field key by key, as an input method hands
// over Chinese characters.
inline void typeText(QWidget* field, const QString& text)
{
    field->setFocus();
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A program the tests need; the test fails naming it when it is missing.
inline QString tool(const char* name)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty())
        qFatal("%s is needed for this test (scripts/install-deps installs it)", name);
    return path;
}

// Runs a program to its end; its standard output. Fails the test when it
// does not end well.
inline QByteArray run(const QString& program, const QStringList& args, int timeoutMs = 180000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        qWarning("%s did not finish", qPrintable(program));
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    return p.readAllStandardOutput();
}

// Converts a document with LibreOffice to the filter's format in outDir;
// the converted file's path.
inline QString convertWithLibreOffice(const QString& document, const QString& filter,
                                      const QString& extension, const QString& outDir)
{
    static QTemporaryDir profile;
    run(tool("soffice"),
        {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
         QStringLiteral("--headless"), QStringLiteral("--norestore"),
         QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir, document});
    return QDir(outDir).filePath(QFileInfo(document).completeBaseName() + QLatin1Char('.') +
                                 extension);
}

} // namespace LibraryFixture
