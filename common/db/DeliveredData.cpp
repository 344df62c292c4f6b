#include "common/db/DeliveredData.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/Settings.h"
#include "common/util/NewId.h"
#include "common/util/PasswordHash.h"

#include <algorithm>

namespace DeliveredData {
namespace {

QStringList split(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The windows list these rows by id, so the ids rise in the order given:
// ids drawn in one second differ only in their random part, which would put
// the rows in a chance order (a status list beginning with 退学).
void fillList(const QSqlDatabase& db, const QString& table, const QString& column,
              const QStringList& names)
{
    QStringList ids;
    for (qsizetype i = 0; i < names.size(); ++i)
        ids << NewId();
    std::sort(ids.begin(), ids.end());
    const QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (id, ") + column +
                        QStringLiteral(") VALUES (?, ?)");
    for (qsizetype i = 0; i < names.size(); ++i)
        Db::exec(db, sql, {ids.at(i), names.at(i)});
}

} // namespace

QStringList examTypes()
{
    return split(QStringLiteral("期中考试 期末考试 月考 单元测验 模拟考试 竞赛 其他"));
}

QStringList statusCategories()
{
    return split(QStringLiteral("在读 休学 转学 退学 毕业"));
}

QStringList ethnicGroups()
{
    return split(QStringLiteral("汉族 蒙古族 回族 藏族 维吾尔族 苗族 彝族 壮族 布依族 朝鲜族 满族 "
                                "侗族 瑶族 白族 土家族 哈尼族 "
                                "哈萨克族 傣族 黎族 傈僳族 佤族 畲族 高山族 拉祜族 水族 东乡族 "
                                "纳西族 景颇族 柯尔克孜族 土族 "
                                "达斡尔族 仫佬族 羌族 布朗族 撒拉族 毛南族 仡佬族 锡伯族 阿昌族 "
                                "普米族 塔吉克族 怒族 乌孜别克族 "
                                "俄罗斯族 鄂温克族 德昂族 保安族 裕固族 京族 塔塔尔族 独龙族 "
                                "鄂伦春族 赫哲族 门巴族 珞巴族 基诺族"));
}

QString allRights()
{
    return QStringLiteral("/考题管理/学生管理/员工设置/后台管理/系统管理");
}

QString firstLoginName()
{
    return QStringLiteral("aaa");
}

QString firstDisplayName()
{
    return QStringLiteral("系统管理员");
}

void fill(const QSqlDatabase& db)
{
    fillList(db, QStringLiteral("kaoshileixing"), QStringLiteral("kaoshileixingmingcheng"),
             examTypes());
    fillList(db, QStringLiteral("zhuangtaifenlei"), QStringLiteral("zhuangtaimingcheng"),
             statusCategories());
    fillList(db, QStringLiteral("minzu"), QStringLiteral("name"), ethnicGroups());

    // The first account's password comes from the installer's environment
    // when given, so that a school can start without the well-known one;
    // the login then offers no password (the chosen one is never stored in
    // clear).
    QString password = qEnvironmentVariable("EXAM_INITIAL_PASSWORD");
    const bool chosen = !password.isEmpty();
    if (!chosen)
        password = Settings::defaultOf(Settings::Key::FirstAccountPassword);
    for (Settings::Key key : Settings::allKeys()) {
        const QString value = chosen && key == Settings::Key::FirstAccountPassword
                                  ? QString(QLatin1String(""))
                                  : Settings::defaultOf(key);
        Db::exec(db, QStringLiteral("INSERT INTO shezhi (id, mingcheng, zhi) VALUES (?, ?, ?)"),
                 {NewId(), Settings::nameOf(key), value});
    }
    const QString hashed = PasswordHash::hash(password);
    if (hashed.isEmpty())
        throw DbError(QStringLiteral("teacher"), QStringLiteral("无法计算密码的散列值"));
    Db::exec(
        db,
        QStringLiteral(
            "INSERT INTO teacher (id, loginname, pw, chineseName, xingbie, jiaoshizhenghao, qx) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {NewId(), firstLoginName(), hashed, firstDisplayName(), QString(), QString(), allRights()});
}

} // namespace DeliveredData
