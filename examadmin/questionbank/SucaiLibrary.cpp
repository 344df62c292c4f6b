/*
 * Searches the table sucai and adds picture files to it. search builds one query from the ticked
 * filters. store passes a file through a chain of checks, the first failure giving the reason, and
 * then writes it as one row. The functions share no state, so each file of a batch stands or falls
 * alone.
 */
#include "examadmin/questionbank/SucaiLibrary.h"

#include "common/db/IncomingFile.h"
#include "common/db/SqlFilter.h"
#include "common/util/NewId.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace SucaiLibrary {

RecordsetPtr search(const Filter& filter)
{
    SqlFilter sql(QStringLiteral("select * from sucai"));
    if (filter.byCategory)
        sql.contains(QStringLiteral("zhufenlei"), filter.category);
    if (filter.byDescription)
        sql.contains(QStringLiteral("miaoshu"), filter.description);
    sql.orderBy(QStringLiteral("zhufenlei, miaoshu, id"));
    return sql.open();
}

QString pictureType(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = int(name.indexOf(QLatin1Char('.')));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// Cuts at the last dot, while pictureType cuts at the first: "scan.2024.png" gets the description
// "scan.2024" but the type "2024.png".
QString batchDescription(const QString& fileName)
{
    return QFileInfo(fileName).completeBaseName();
}

StoreResult store(const QString& path, const QString& category, const QString& description)
{
    if (!QFile::exists(path))
        return {false, QStringLiteral("文件不存在")};
    const IncomingFile::Contents file = IncomingFile::read(path, IncomingFile::Kind::Picture);
    if (!file.problem.isEmpty())
        return {false, file.reason};
    const QByteArray& bytes = file.bytes;
    if (bytes.isEmpty())
        return {false, QStringLiteral("文件为空")};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Judges by the bytes: the buffer carries no file name, so a text file renamed to .jpg is
    // still refused.
    if (!QImageReader(&buffer).canRead())
        return {false, QStringLiteral("不是图片")};

    const RecordsetPtr item =
        OpenRecordset(QStringLiteral("select * from sucai where id = ?"), {QStringLiteral("0")});
    // Nothing is written before this point, so a refused file leaves no row behind.
    item->AddNew();
    item->setField(QStringLiteral("id"), NewId());
    item->setField(QStringLiteral("zhufenlei"), category);
    item->setField(QStringLiteral("miaoshu"), description);
    item->setField(QStringLiteral("PictureType"), pictureType(path));
    item->setField(QStringLiteral("picture"), bytes);
    item->setField(QStringLiteral("forcache"), bytes);
    item->Update();
    return {true, QString()};
}

} // namespace SucaiLibrary
