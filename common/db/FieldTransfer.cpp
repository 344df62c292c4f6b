/*
 * Copies a long binary column of a record set's current row to a file or back, holding the whole
 * value in memory and showing a message when the file cannot be used.
 */
#include "common/db/FieldTransfer.h"

#include "common/util/Messages.h"

#include <QFile>

bool FieldToFile(Recordset& rs, const QString& column, const QString& path)
{
    const QVariant value = rs.Fields(column);
    if (!value.isValid())
        return false;
    const QByteArray bytes = value.toByteArray();
    if (bytes.size() < 8)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Messages::show(path + QStringLiteral(" 无法写入：") + file.errorString(), QString(),
                       Messages::Icon::Warning);
        return false;
    }
    const bool ok = file.write(bytes) == bytes.size();
    file.close();
    // QFile buffers writes, so a full disk may show only when close() flushes; the error state is
    // therefore read after it, besides the byte count.
    if (!ok || file.error() != QFileDevice::NoError) {
        Messages::show(path + QStringLiteral(" 无法写入：") + file.errorString(), QString(),
                       Messages::Icon::Warning);
        return false;
    }
    return true;
}

void FileToField(Recordset& rs, const QString& column, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) {
        Messages::show(path + QStringLiteral(" 无 内 容 或 不 存 在 !"));
        return;
    }
    const QByteArray bytes = file.readAll();
    // A read can still fail after the size test, so the column is set only once bytes arrived
    // without an error.
    if (bytes.isEmpty() || file.error() != QFileDevice::NoError) {
        Messages::show(path + QStringLiteral(" 无 内 容 或 不 存 在 !"));
        return;
    }
    rs.setField(column, bytes);
}
