#pragma once

#include "common/db/Database.h"
#include "common/db/Schema.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// Rows the backup tests put in a database and the digest they compare
// databases by.
namespace BackupTest {

inline void addPaper(const QString& id, const QString& title,
                     const QSqlDatabase& db = Db::SharedConnection())
{
    Db::exec(db,
             QStringLiteral("INSERT INTO shitimulu (id, shitimiaoshu, kaoshinianji, timukebie, "
                            "zongfenshu) VALUES (?, ?, '初一', '数学', '100')"),
             {id, title});
}

// A picture in the material library: long bytes that must come back whole.
inline void addPicture(const QString& id, const QByteArray& bytes,
                       const QSqlDatabase& db = Db::SharedConnection())
{
    Db::exec(db,
             QStringLiteral("INSERT INTO sucai (id, zhufenlei, miaoshu, PictureType, picture, "
                            "banben) VALUES (?, '数学', '图', 'png', ?, 1)"),
             {id, bytes});
}

inline int count(const QString& table, const QSqlDatabase& db = Db::SharedConnection())
{
    return Db::scalar(db, QStringLiteral("SELECT count(*) FROM ") + table).toInt();
}

// Every row of every table, in id order, value by value: two databases with
// the same digest hold the same rows and bytes.
inline QByteArray digest(const QSqlDatabase& db)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const Schema::Table& table : Schema::tables()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT * FROM ") + table.name + QStringLiteral(" ORDER BY id")))
            qFatal("cannot read %s", qPrintable(table.name));
        hash.addData(table.name.toUtf8());
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                hash.addData(v.isNull() ? QByteArray("\x01null") : v.toByteArray());
                hash.addData(QByteArray("\x02", 1));
            }
        }
    }
    return hash.result().toHex();
}

} // namespace BackupTest
