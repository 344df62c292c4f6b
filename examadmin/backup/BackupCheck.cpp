/*
 * Turns the counts of a checked backup into sums, comparisons and text for the user. Tables are
 * matched by their database names and shown by their captions. The error field is not looked at
 * here, so callers ask ok() first: a failed check with no counts totals 0 and gives no lines.
 */
#include "examadmin/backup/BackupCheck.h"

#include <QHash>
#include <QStringList>

QString tableCaption(const QString& table)
{
    static const QHash<QString, QString> captions{
        {QStringLiteral("shiti"), QStringLiteral("试题")},
        {QStringLiteral("shijuan"), QStringLiteral("试卷中的试题")},
        {QStringLiteral("shitimulu"), QStringLiteral("试卷目录")},
        {QStringLiteral("sucai"), QStringLiteral("素材")},
        {QStringLiteral("kaoshichengji"), QStringLiteral("考试成绩")},
        {QStringLiteral("kaoshijilu"), QStringLiteral("答题记录")},
        {QStringLiteral("student"), QStringLiteral("学生")},
        {QStringLiteral("pingyu"), QStringLiteral("评语")},
        {QStringLiteral("jiangfa"), QStringLiteral("奖罚")},
        {QStringLiteral("teacher"), QStringLiteral("教师帐号")},
        {QStringLiteral("nianji"), QStringLiteral("年级")},
        {QStringLiteral("banji"), QStringLiteral("班级")},
        {QStringLiteral("kebie"), QStringLiteral("课程")},
        {QStringLiteral("zhuanye"), QStringLiteral("专业")},
        {QStringLiteral("danwei"), QStringLiteral("单位")},
        {QStringLiteral("jiguan"), QStringLiteral("籍贯")},
        {QStringLiteral("kaoshileixing"), QStringLiteral("考试类型")},
        {QStringLiteral("zhuangtaifenlei"), QStringLiteral("学生状态")},
        {QStringLiteral("minzu"), QStringLiteral("民族")},
        {QStringLiteral("shezhi"), QStringLiteral("系统设置")},
    };
    // A table missing from the map still gets a caption, the general one, so several such tables
    // read alike in lines().
    return captions.value(table, QStringLiteral("其他数据"));
}

qint64 BackupCheck::totalRows() const
{
    qint64 total = 0;
    for (const TableCount& count : counts)
        total += count.rows;
    return total;
}

qint64 BackupCheck::rowsOf(const QString& table) const
{
    for (const TableCount& count : counts)
        if (count.table == table)
            return count.rows;
    // Not 0, which is the count of a table that is there but empty.
    return -1;
}

QString BackupCheck::differenceFrom(const BackupCheck& other) const
{
    if (version != other.version)
        return QStringLiteral("数据库版本不同（%1 和 %2）").arg(version).arg(other.version);
    for (const TableCount& count : counts) {
        const qint64 theirs = other.rowsOf(count.table);
        // With 120 rows of shiti here and 118 there, the sentence names 试题 with 120 and 118. A
        // table the other check lacks comes back as -1 and so differs even from an empty one.
        if (theirs != count.rows)
            return QStringLiteral("“%1”的记录数不同（%2 和 %3）")
                .arg(tableCaption(count.table))
                .arg(count.rows)
                .arg(theirs);
    }
    // The loop looks up this side's tables alone; comparing the sizes catches a table that only
    // the other side has.
    if (other.counts.size() != counts.size())
        return QStringLiteral("数据表的数目不同");
    return {};
}

QStringList BackupCheck::lines() const
{
    QStringList out;
    for (const TableCount& count : counts)
        out << tableCaption(count.table) + QStringLiteral("：") + QString::number(count.rows);
    return out;
}
