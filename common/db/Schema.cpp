/*
 * Describes the database's tables in code and answers lookups by name. One small function per
 * table returns a plain Table; tables() gathers them on first use, has versioned() add a row
 * version where there is a long binary column, and keeps the list for the rest of the run.
 * lookup() then lays two hashes of pointers over that list, and table() and column() read those.
 * The pointers hold only because the list is const once it is built.
 */
#include "common/db/Schema.h"

#include <QHash>

namespace Schema {
namespace {

using K = Kind;

// The name is read as Latin-1, so column names given here must stay within that character set.
Column c(const char* name, Kind kind)
{
    return Column{QString::fromLatin1(name), kind};
}

// Adds name1 .. name6.
void addSix(QList<Column>& columns, const char* stem, Kind kind)
{
    // The number goes straight after the stem, so "xuanze" gives xuanze1 to xuanze6. The six land
    // at the current end of the list, so the place of the call decides where they stand in the
    // table.
    for (int i = 1; i <= 6; ++i)
        columns.append(Column{QString::fromLatin1(stem) + QString::number(i), kind});
}

QList<QString> names(std::initializer_list<const char*> list)
{
    QList<QString> out;
    for (const char* n : list)
        out.append(QString::fromLatin1(n));
    return out;
}

// Built in steps because groups of six sit in the middle: 3 columns, then 6 + 6 + 6, then 15,
// which makes 36. Eight of them are Binary, so versioned() adds a 37th.
Table shiti()
{
    QList<Column> cols{c("id", K::Text), c("shitileixing", K::Text), c("shitineirong", K::Binary)};
    addSix(cols, "shitixuanze", K::Binary);
    // The number stands inside these names (xuanze1youxiao), which addSix() cannot make, as it
    // only puts it at the end.
    for (int i = 1; i <= 6; ++i)
        cols.append(Column{QStringLiteral("xuanze%1youxiao").arg(i), K::Flag});
    addSix(cols, "shifouzhengque", K::Flag);
    cols += {c("meigexuanzedefen", K::Number),
             c("meigecuowujianfen", K::Number),
             c("zongdefen", K::Number),
             c("paixu", K::Number),
             c("timushuoming", K::Text),
             c("wendatizhengquedaan", K::Text),
             c("ceshizhishidian", K::Text),
             c("kebie", K::Text),
             c("nianji", K::Text),
             c("shitimiaoshu", K::Text),
             c("chutiriqi", K::DateTime),
             c("chutilaoshi", K::Text),
             c("duomeiti", K::Binary),
             c("duomeititype", K::Text),
             c("duomeitibofangcishu", K::Number)};
    return {QStringLiteral("shiti"), cols, names({"kebie", "nianji"})};
}

// The order, score and shifouzhengque columns have the same names and kinds as in shiti(), so a
// change of kind in one of the two has to be weighed for the other. There is no Binary column,
// hence no row version.
Table shijuan()
{
    QList<Column> cols{c("id", K::Text),
                       c("shitimuluid", K::Text),
                       c("shitiid", K::Text),
                       c("paixu", K::Number),
                       c("meigexuanzedefen", K::Number),
                       c("meigecuowujianfen", K::Number),
                       c("zongdefen", K::Number),
                       c("timushuoming", K::Text)};
    addSix(cols, "shifouzhengque", K::Flag);
    return {QStringLiteral("shijuan"), cols, names({"shitimuluid", "shitiid"})};
}

// A kind belongs to a column of one table, not to a name: kaoshishijian is a Number here and a
// DateTime in kaoshichengji(). Likewise zongfenshu is Text while jigefenshu beside it is a Number.
Table shitimulu()
{
    return {QStringLiteral("shitimulu"),
            {c("id", K::Text), c("shitimiaoshu", K::Text), c("kaoshinianji", K::Text),
             c("timukebie", K::Text), c("kaoshileixing", K::Text), c("kaoshijibie", K::Text),
             c("kaoshifaqidanwei", K::Text), c("kaoshizhixingdanwei", K::Text),
             c("chutilaoshi", K::Text), c("chutishijian", K::DateTime), c("zongfenshu", K::Text),
             c("jigefenshu", K::Number), c("lianghaofenshu", K::Number),
             c("youxiufenshu", K::Number), c("kaoshishijian", K::Number)},
            {}};
}

// Two Binary columns still get a single row version, which stands for the whole row.
Table sucai()
{
    return {QStringLiteral("sucai"),
            {c("id", K::Text), c("zhufenlei", K::Text), c("miaoshu", K::Text),
             c("PictureType", K::Text), c("picture", K::Binary), c("forcache", K::Binary)},
            names({"zhufenlei"})};
}

// The table and one of its columns share a name. That does not clash, because Lookup keeps tables
// and columns in separate hashes.
Table kaoshichengji()
{
    return {QStringLiteral("kaoshichengji"),
            {c("id", K::Text), c("studentid", K::Text), c("shitimuluid", K::Text),
             c("shitimiaoshu", K::Text), c("kaoshikemu", K::Text), c("kaoshijibie", K::Text),
             c("kaoshileixing", K::Text), c("kaoshifaqidanwei", K::Text),
             c("kaoshizhixingdanwei", K::Text), c("kaoshichengjipaiming", K::Number),
             c("kaoshichengji", K::Number), c("kaoshirennianji", K::Text),
             c("kaoshirenbanji", K::Text), c("kaoshishijian", K::DateTime),
             c("kaoshishuoming", K::Text), c("shifoupingjuan", K::Text),
             // The exam room's view of an attempt: the machine it runs on,
             // when that machine last reported and on which question, how
             // many questions hold an answer, when it was handed in, the
             // minutes a teacher added, and who allowed it to go on after a
             // breakdown (empty once that permission is used).
             c("jiqiming", K::Text), c("zuihoulianxi", K::DateTime), c("dangqiantimu", K::Number),
             c("yidatishu", K::Number), c("jiaojuanshijian", K::DateTime),
             c("jiashifenzhong", K::Number), c("jixuxukeren", K::Text)},
            names({"studentid", "shitimuluid"})};
}

// What teachers did to attempts in the exam room: allowed one to go on,
// added minutes, ended it; and when a machine went on with an attempt.
Table kaoshicaozuo()
{
    return {QStringLiteral("kaoshicaozuo"),
            {c("id", K::Text), c("kaoshiID", K::Text), c("caozuo", K::Text),
             c("caozuoren", K::Text), c("caozuoshijian", K::DateTime), c("shuoming", K::Text)},
            names({"kaoshiID"})};
}

// The xuanze columns here are Flags, unlike the Binary shitixuanze columns of shiti(). zongdefen
// is appended between the two groups of six to keep its place in the column order.
Table kaoshijilu()
{
    QList<Column> cols{c("id", K::Text),
                       c("kaoshiID", K::Text),
                       c("studentid", K::Text),
                       c("shitimuluid", K::Text),
                       c("shitiid", K::Text),
                       c("paixu", K::Number),
                       c("timushuoming", K::Text),
                       c("meigexuanzedefen", K::Number),
                       c("meigecuowujianfen", K::Number)};
    addSix(cols, "shifouzhengque", K::Flag);
    cols.append(c("zongdefen", K::Number));
    addSix(cols, "xuanze", K::Flag);
    cols.append(c("wendatidaan", K::Text));
    return {QStringLiteral("kaoshijilu"), cols, names({"kaoshiID"})};
}

// The single Binary column, picture, is enough for versioned() to give the whole row a version.
Table student()
{
    return {QStringLiteral("student"),
            {c("id", K::Text),
             c("Name", K::Text),
             c("xingbie", K::Text),
             c("nianji", K::Text),
             c("banji", K::Text),
             c("minzu", K::Text),
             c("shengri", K::DateTime),
             c("ruxueshijian", K::DateTime),
             c("dangqianzhuangtai", K::Text),
             c("jiankangzhuangkuang", K::Text),
             c("lianxidianhua", K::Text),
             c("jiguan", K::Text),
             c("jiatingzhuzhi", K::Text),
             c("youbian", K::Text),
             c("zhengzhimianmao", K::Text),
             c("fuqinxingming", K::Text),
             c("fuqindanwei", K::Text),
             c("fuqinlianxidianhua", K::Text),
             c("muqinxingming", K::Text),
             c("muqindanwei", K::Text),
             c("muqinlianxidianhua", K::Text),
             c("ruxuezhuanye", K::Text),
             c("biyezhuanye", K::Text),
             c("biyeshijian", K::DateTime),
             c("biyezhenghao", K::Text),
             c("biyelunwentimu", K::Text),
             c("biyelunwenchengji", K::Number),
             c("beizhu", K::Text),
             c("picturename", K::Text),
             c("picture", K::Binary)},
            names({"nianji", "banji"})};
}

Table pingyu()
{
    return {QStringLiteral("pingyu"),
            {c("id", K::Text), c("studentid", K::Text), c("studentname", K::Text),
             c("shijian", K::DateTime), c("pingyu", K::Text)},
            names({"studentid"})};
}

Table jiangfa()
{
    return {QStringLiteral("jiangfa"),
            {c("id", K::Text), c("studentid", K::Text), c("jiangfamingcheng", K::Text),
             c("zhixingdanwei", K::Text), c("jibie", K::Text), c("shijian", K::DateTime),
             c("beizhu", K::Text)},
            names({"studentid"})};
}

Table teacher()
{
    return {QStringLiteral("teacher"),
            {c("id", K::Text), c("loginname", K::Text), c("pw", K::Text), c("chineseName", K::Text),
             c("xingbie", K::Text), c("jiaoshizhenghao", K::Text), c("qx", K::Text)},
            names({"loginname"})};
}

// A lookup list: an id and the one name column the drop-down lists show.
Table list(const char* table, const char* nameColumn)
{
    // The empty last member means that no column is marked as indexed. For example, list("banji",
    // "banjimingcheng") describes banji with the Text columns id and banjimingcheng.
    return {QString::fromLatin1(table), {c("id", K::Text), c(nameColumn, K::Text)}, {}};
}

Table shezhi()
{
    return {QStringLiteral("shezhi"),
            {c("id", K::Text), c("mingcheng", K::Text), c("zhi", K::Text)},
            names({"mingcheng"})};
}

// Tables with long binary columns carry a row version.
Table versioned(Table table)
{
    // Appended last, so the declared columns keep their positions. Flag is chosen as the integer
    // kind; this value counts upwards and is not limited to 0 and 1. A second pass over the same
    // table would add the column twice.
    if (hasLongBinary(table))
        table.columns.append(Column{rowVersionColumn(), Kind::Flag});
    return table;
}

} // namespace

// Gives the same answer before and after versioned(), since the version column is not Binary
// itself.
bool hasLongBinary(const Table& table)
{
    for (const Column& col : table.columns)
        if (col.kind == Kind::Binary)
            return true;
    return false;
}

// The static is built by the first call, and C++ makes other threads wait for that. Callers may
// keep pointers into the list, as lookup() does.
const QList<Table>& tables()
{
    static const QList<Table> all = [] {
        // A table left out here is unknown to table(). ServerCopy also walks this list, so its
        // order is the order in which tables are copied.
        QList<Table> plain{
            shiti(),
            shijuan(),
            shitimulu(),
            sucai(),
            kaoshichengji(),
            kaoshijilu(),
            kaoshicaozuo(),
            student(),
            pingyu(),
            jiangfa(),
            teacher(),
            list("nianji", "nianjimingcheng"),
            list("banji", "banjimingcheng"),
            list("kebie", "kebiemingcheng"),
            list("zhuanye", "zhuanyemingcheng"),
            list("danwei", "danweimingcheng"),
            list("jiguan", "jiguanmingcheng"),
            list("kaoshileixing", "kaoshileixingmingcheng"),
            list("zhuangtaifenlei", "zhuangtaimingcheng"),
            list("minzu", "name"),
            shezhi(),
        };
        // Done for the whole list in one place, so a table that gains a Binary column gets its row
        // version without further change.
        for (Table& t : plain)
            t = versioned(t);
        return plain;
    }();
    return all;
}

namespace {

// Tables and their columns by lower-case name: every record set looks its
// columns up when it opens.
struct Lookup
{
    QHash<QString, const Table*> tables;
    // Keyed by the address of the Table in tables(), so a copy of a Table is not found here;
    // column() has a slower way for that case.
    QHash<const Table*, QHash<QString, const Column*>> columns;
};

const Lookup& lookup()
{
    static const Lookup all = [] {
        Lookup l;
        // The walk goes through const references, so the lists are not detached and the addresses
        // stored are those of their own elements.
        for (const Table& t : tables()) {
            l.tables.insert(t.name.toLower(), &t);
            // This reference may dangle after another insert into l.columns, so the loop below
            // inserts only into the inner hash.
            auto& byName = l.columns[&t];
            for (const Column& col : t.columns)
                byName.insert(col.name.toLower(), &col);
        }
        return l;
    }();
    return all;
}

} // namespace

const Table* table(const QString& name)
{
    // A missing key yields a default-constructed pointer, which is the nullptr the header
    // promises.
    return lookup().tables.value(name.toLower());
}

const Column* column(const Table& table, const QString& name)
{
    // A table from tables() is answered from its hash, with nullptr for an unknown column. Any
    // other Table object falls through to the search below, which compares names one by one.
    const auto known = lookup().columns.constFind(&table);
    if (known != lookup().columns.constEnd())
        return known->value(name.toLower());
    for (const Column& col : table.columns)
        if (col.name.compare(name, Qt::CaseInsensitive) == 0)
            return &col;
    return nullptr;
}

QString dateTimeFormat()
{
    // The largest unit comes first and each has a fixed width, so stored texts sort in order of
    // time. Milliseconds are dropped when a value is formatted with it.
    return QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

} // namespace Schema
