/*
 * Holds the fixed tables that describe a student record to the editor, the query grid and the
 * printed sheet. Small builders make the editor's entries, each starting from a plain text field
 * and changing what differs. Each table is a local static, built on the first call and then shared
 * by reference. StudentImport recognises file headings by these same labels, so rewording one also
 * changes which files can be read.
 */
#include "examadmin/students/StudentFields.h"

namespace StudentFields {
namespace {

// The column defaults to the field's name. The entry for 姓名 passes both, giving the name myname
// and the column name; the entry for 邮编 uses youbian for both.
Field text(const char* label, const char* name, const char* column = nullptr)
{
    Field f;
    f.label = QString::fromUtf8(label);
    f.name = QString::fromLatin1(name);
    f.column = QString::fromLatin1(column ? column : name);
    return f;
}

// Works on a copy and returns it, so calls can be nested around text().
Field withInput(Field f, Input input)
{
    f.input = input;
    return f;
}

// The last argument is the name column of the list table, not a student column. For 年级 the field
// edits student column nianji and offers the values of nianjimingcheng.
Field fromTable(const char* label, const char* name, const char* table, const char* column)
{
    Field f = withInput(text(label, name), Input::List);
    f.listTable = QString::fromLatin1(table);
    f.listColumn = QString::fromLatin1(column);
    return f;
}

// listTable stays empty, which keeps the field out of the import's search for missing list values.
Field fixed(const char* label, const char* name, QStringList choices)
{
    Field f = withInput(text(label, name), Input::List);
    f.fixedChoices = std::move(choices);
    return f;
}

} // namespace

// Each label ends with a full-width colon, which the import strips before it compares headings or
// names a field in a message. The column names must match the student table, because the import
// builds its insert statement from them.
const QList<Field>& editorFields()
{
    static const QList<Field> all{
        text("学号ID：", "id"),
        text("姓名：", "myname", "name"),
        fixed("性别：", "xingbie", {QStringLiteral("男"), QStringLiteral("女")}),
        withInput(text("生日：", "shengri"), Input::Date),
        fromTable("民族：", "minzu", "minzu", "name"),
        fromTable("年级：", "nianji", "nianji", "nianjimingcheng"),
        fromTable("班级：", "banji", "banji", "banjimingcheng"),
        fromTable("当前状态：", "dangqianzhuangtai", "zhuangtaifenlei", "zhuangtaimingcheng"),
        fixed("健康状况：", "jiankangzhuangkuang",
              {QStringLiteral("良好"), QStringLiteral("一般"), QStringLiteral("差")}),
        text("联系电话：", "lianxidianhua"),
        fromTable("籍贯：", "jiguan", "jiguan", "jiguanmingcheng"),
        text("家庭住址：", "jiatingzhuzhi"),
        text("邮编：", "youbian"),
        fixed("政治面貌：", "zhengzhimianmao",
              {QStringLiteral("团员"), QStringLiteral("党员"), QStringLiteral("群众"),
               QStringLiteral("其她")}),
        text("父亲姓名：", "fuqinxingming"),
        text("父亲单位：", "fuqindanwei"),
        text("父亲联系电话：", "fuqinlianxidianhua"),
        text("母亲姓名：", "muqinxingming"),
        text("母亲单位：", "muqindanwei"),
        text("母亲联系电话：", "muqinlianxidianhua"),
        withInput(text("入学时间：", "ruxueshijian"), Input::Date),
        fromTable("入学专业：", "ruxuezhuanye", "zhuanye", "zhuanyemingcheng"),
        withInput(text("毕业时间：", "biyeshijian"), Input::Date),
        fromTable("毕业专业：", "biyezhuanye", "zhuanye", "zhuanyemingcheng"),
        text("毕业论文题目：", "biyelunwentimu"),
        withInput(text("毕业论文成绩：", "biyelunwenchengji"), Input::Number),
        text("毕业证号：", "biyezhenghao"),
        withInput(text("备注：", "beizhu"), Input::Lines),
    };
    return all;
}

// Searches by database column, not by editor name: name finds the entry for 姓名, while myname gives
// nullptr. Case is ignored. The pointer leads into the static list, so it stays valid and must not
// be deleted.
const Field* byColumn(const QString& column)
{
    for (const Field& f : editorFields())
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// These headings carry no colon, and the import enters them in its lookup as they stand, so one
// added here with a colon would not be matched.
const QList<GridColumn>& queryColumns()
{
    static const QList<GridColumn> all = [] {
        const char* pairs[][2] = {
            {"学号", "id"},
            {"姓名", "name"},
            {"性别", "xingbie"},
            {"生日", "shengri"},
            {"民族", "minzu"},
            {"年级", "nianji"},
            {"班级", "banji"},
            {"当前状态", "dangqianzhuangtai"},
            {"健康状况", "jiankangzhuangkuang"},
            {"联系电话", "lianxidianhua"},
            {"籍贯", "jiguan"},
            {"家庭住址", "jiatingzhuzhi"},
            {"父亲姓名", "fuqinxingming"},
            {"父亲单位", "fuqindanwei"},
            {"父亲联系电话", "fuqinlianxidianhua"},
            {"母亲姓名", "muqinxingming"},
            {"母亲联系电话", "muqinlianxidianhua"},
            {"入学专业", "ruxuezhuanye"},
            {"毕业专业", "biyezhuanye"},
        };
        QList<GridColumn> columns;
        for (const auto& p : pairs) {
            GridColumn c;
            c.heading = QString::fromUtf8(p[0]);
            c.field = QString::fromLatin1(p[1]);
            // The birthday is the only date among these columns, so it alone needs a format.
            if (c.field == QLatin1String("shengri"))
                c.format = QStringLiteral("yyyy-MM-dd");
            columns << c;
        }
        return columns;
    }();
    return all;
}

// Labels may differ from the editor's for the same column: dangqianzhuangtai is 状态 here and 当前状态
// there, and the import accepts both. The order of the pairs is the order of the items.
const QList<SheetItem>& sheetItems()
{
    static const QList<SheetItem> all = [] {
        const char* pairs[][2] = {
            {"学号:", "id"},
            {"姓名", "name"},
            {"性别", "xingbie"},
            {"生日", "shengri"},
            {"民族", "minzu"},
            {"年级", "nianji"},
            {"班级", "banji"},
            {"状态", "dangqianzhuangtai"},
            {"健康状况", "jiankangzhuangkuang"},
            {"联系电话", "lianxidianhua"},
            {"籍贯", "jiguan"},
            {"家庭住址", "jiatingzhuzhi"},
            {"邮编", "youbian"},
            {"政治面貌", "zhengzhimianmao"},
            {"父亲姓名", "fuqinxingming"},
            {"父亲单位", "fuqindanwei"},
            {"父亲联系电话", "fuqinlianxidianhua"},
            {"母亲姓名", "muqinxingming"},
            {"母亲单位", "muqindanwei"},
            {"母亲联系电话", "muqinlianxidianhua"},
            {"入学时间", "ruxueshijian"},
            {"入学专业", "ruxuezhuanye"},
            {"毕业时间", "biyeshijian"},
            {"毕业专业", "biyezhuanye"},
            {"毕业论文题目", "biyelunwentimu"},
            {"毕业论文成绩", "biyelunwenchengji"},
            {"毕业证号", "biyezhenghao"},
        };
        QList<SheetItem> items;
        // Both members are strings, so swapping label and column would still compile; the order
        // must follow the struct.
        for (const auto& p : pairs)
            items << SheetItem{QString::fromUtf8(p[0]), QString::fromLatin1(p[1])};
        return items;
    }();
    return all;
}

} // namespace StudentFields
