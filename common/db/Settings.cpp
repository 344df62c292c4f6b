/*
 * Ties each key to a row name and a built-in default, and reads or writes the text stored under
 * that name. A read queries the table each time, as nothing is cached here, and turns to the
 * default when no row comes back. A write looks the row up first, then updates or inserts it. The
 * overloads without a connection hand the shared one to those that take it.
 */
#include "common/db/Settings.h"

#include "common/db/Database.h"
#include "common/util/NewId.h"

namespace Settings {

QList<Key> allKeys()
{
    return {
        Key::SchoolName,           Key::InfoPageAddress, Key::ProbeAddress, Key::NewAccountPassword,
        Key::FirstAccountPassword, Key::ExamFullScreen,  Key::BackupsKept,  Key::PictureLimitMb,
        Key::SoundLimitMb,         Key::TableLimitMb,    Key::RtfLimitMb};
}

QString nameOf(Key key)
{
    // These strings are how stored rows are found: after changing one, the old row is no longer
    // read and the setting falls back to its default.
    switch (key) {
    case Key::SchoolName:
        return QStringLiteral("xuexiaomingcheng");
    case Key::InfoPageAddress:
        return QStringLiteral("xinxiyedizhi");
    case Key::ProbeAddress:
        return QStringLiteral("lianwangtancedizhi");
    case Key::NewAccountPassword:
        return QStringLiteral("xinzhanghaochushimima");
    case Key::FirstAccountPassword:
        return QStringLiteral("guanliyuanchushimima");
    case Key::ExamFullScreen:
        return QStringLiteral("kaoshiquanping");
    case Key::BackupsKept:
        return QStringLiteral("zidongbeifenfenshu");
    case Key::PictureLimitMb:
        return QStringLiteral("tupianshangxian");
    case Key::SoundLimitMb:
        return QStringLiteral("shengyinshangxian");
    case Key::TableLimitMb:
        return QStringLiteral("biaogeshangxian");
    case Key::RtfLimitMb:
        return QStringLiteral("rtfshangxian");
    }
    return {};
}

QString defaultOf(Key key)
{
    switch (key) {
    case Key::NewAccountPassword:
        return QStringLiteral("907318");
    case Key::FirstAccountPassword:
        return QStringLiteral("kvxrel");
    case Key::ExamFullScreen:
        return QStringLiteral("1");
    case Key::BackupsKept:
        return QStringLiteral("14");
    case Key::PictureLimitMb:
        return QStringLiteral("10");
    case Key::SoundLimitMb:
        return QStringLiteral("50");
    case Key::TableLimitMb:
        return QStringLiteral("20");
    case Key::RtfLimitMb:
        return QStringLiteral("30");
    // The school name and both addresses start out empty; a new key without its own case ends here
    // too.
    default:
        return QString();
    }
}

QString value(const QSqlDatabase& db, Key key)
{
    const QVariant v =
        Db::scalar(db, QStringLiteral("SELECT zhi FROM shezhi WHERE mingcheng = ?"), {nameOf(key)});
    // A valid result wins even when empty: a picture limit stored as empty text reads as "", not
    // "10".
    if (!v.isValid())
        return defaultOf(key);
    return v.isNull() ? QString() : v.toString();
}

QString value(Key key)
{
    return value(Db::SharedConnection(), key);
}

void setValue(const QSqlDatabase& db, Key key, const QString& text)
{
    // The lookup decides between update and insert, so both belong to one transaction.
    Db::Transaction transaction(db);
    const QVariant existing =
        Db::scalar(db, QStringLiteral("SELECT id FROM shezhi WHERE mingcheng = ?"), {nameOf(key)});
    if (existing.isValid())
        Db::exec(db, QStringLiteral("UPDATE shezhi SET zhi = ? WHERE id = ?"), {text, existing});
    else
        Db::exec(db, QStringLiteral("INSERT INTO shezhi (id, mingcheng, zhi) VALUES (?, ?, ?)"),
                 {NewId(), nameOf(key), text});
    transaction.commit();
}

void setValue(Key key, const QString& text)
{
    setValue(Db::SharedConnection(), key, text);
}

} // namespace Settings
