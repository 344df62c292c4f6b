#pragma once

// Helpers of the student-record tests: students and list rows written
// straight into the database, pictures and files in a temporary folder,
// and reading PDF and workbook files back.
#include "common/db/Database.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace StudentTest {

inline void addStudent(const QString& id, const QString& name, const QString& nianji = QString(),
                       const QString& banji = QString(), const QString& zhuangtai = QString(),
                       const QString& ruxue = QStringLiteral("2025-09-01 00:00:00"))
{
    Db::exec(QStringLiteral("insert into student (id, name, nianji, banji, dangqianzhuangtai, "
                            "ruxueshijian, picturename) values (?, ?, ?, ?, ?, ?, ?)"),
             {id, name, nianji, banji, zhuangtai, ruxue, QString()});
}

inline void addListRow(const QString& table, const QString& column, const QString& name)
{
    static int n = 0;
    Db::exec(QStringLiteral("insert into ") + table + QStringLiteral(" (id, ") + column +
                 QStringLiteral(") values (?, ?)"),
             {QStringLiteral("8%1").arg(++n, 17, 10, QLatin1Char('0')), name});
}

inline QVariant studentValue(const QString& id, const QString& column)
{
    return Db::scalar(
        QStringLiteral("select ") + column + QStringLiteral(" from student where id = ?"), {id});
}

inline int count(const QString& sqlWhere, const QVariantList& values = {})
{
    return Db::scalar(QStringLiteral("select count(*) from ") + sqlWhere, values).toInt();
}

// The bytes of a small picture in the format (PNG, JPG, BMP, GIF is not written by Qt).
inline QByteArray pictureBytes(const char* format, const QColor& colour = Qt::red, int size = 24)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    return path;
}

// Types the text into the widget key by key, as an input method would
// deliver Chinese characters.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Fails the calling test, naming the tool, when it is not installed.
#define REQUIRE_TOOL(tool)                                                                         \
    do {                                                                                           \
        if (QStandardPaths::findExecutable(QStringLiteral(tool)).isEmpty())                        \
            QFAIL(tool " is missing: scripts/install-deps installs it");                           \
    } while (false)

// The output of a tool, or a failure naming the tool when it is missing.
inline QString runTool(const QString& tool, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
        qWarning("%s is missing: scripts/install-deps installs it", qPrintable(tool));
        return QStringLiteral("<%1 missing>").arg(tool);
    }
    QProcess p;
    p.start(tool, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF file as pdftotext reads it, with blanks removed so that
// the check does not depend on how pdftotext spaces the columns.
inline QString pdfText(const QString& path)
{
    QString text = runTool(QStringLiteral("pdftotext"),
                           {QStringLiteral("-layout"), path, QStringLiteral("-")});
    text.remove(QLatin1Char(' '));
    return text;
}

} // namespace StudentTest
