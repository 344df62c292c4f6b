/*
 * Runs the queries and writes that the paper windows need on table shitimulu. Lists and searches
 * come back as recordsets, which a caller can hand on to create or deleteWithMembership; those two
 * work on the set they are given, and deletion acts on its current row. Deleting also reaches into
 * table shijuan, whose rows tie questions to a paper through shitimuluid.
 */
#include "examadmin/questionbank/PaperCatalog.h"

#include "common/db/Database.h"
#include "common/db/SqlFilter.h"
#include "common/util/Clock.h"
#include "common/util/NewId.h"
#include "common/util/NumberText.h"

namespace PaperCatalog {

const QStringList& levels()
{
    // Built on the first call and kept for the life of the program, so the reference handed out
    // stays valid.
    static const QStringList all{QStringLiteral("学校级"), QStringLiteral("县级"),
                                 QStringLiteral("市级"),   QStringLiteral("地区级"),
                                 QStringLiteral("省级"),   QStringLiteral("国家级"),
                                 QStringLiteral("国际级")};
    return all;
}

RecordsetPtr openAll()
{
    // The id breaks ties between papers with the same time, so their order does not vary between
    // reads.
    return OpenRecordset(QStringLiteral("select * from shitimulu order by chutishijian, id"));
}

QString create(Recordset& papers, const NewPaper& paper)
{
    const QString id = NewId();
    papers.AddNew();
    papers.setField(QStringLiteral("id"), id);
    papers.setField(QStringLiteral("shitimiaoshu"), paper.shitimiaoshu);
    papers.setField(QStringLiteral("kaoshinianji"), paper.kaoshinianji);
    papers.setField(QStringLiteral("chutilaoshi"), paper.chutilaoshi);
    papers.setField(QStringLiteral("kaoshijibie"), paper.kaoshijibie);
    papers.setField(QStringLiteral("kaoshifaqidanwei"), paper.kaoshifaqidanwei);
    papers.setField(QStringLiteral("kaoshizhixingdanwei"), paper.kaoshizhixingdanwei);
    papers.setField(QStringLiteral("chutishijian"), Clock::GetServerTime());
    papers.setField(QStringLiteral("timukebie"), paper.timukebie);
    papers.setField(QStringLiteral("kaoshileixing"), paper.kaoshileixing);
    // The full marks go in as typed, while the four values after them pass through
    // NumberText::read first.
    papers.setField(QStringLiteral("zongfenshu"), paper.zongfenshu);
    papers.setField(QStringLiteral("jigefenshu"), NumberText::read(paper.jigefenshu));
    papers.setField(QStringLiteral("lianghaofenshu"), NumberText::read(paper.lianghaofenshu));
    papers.setField(QStringLiteral("youxiufenshu"), NumberText::read(paper.youxiufenshu));
    papers.setField(QStringLiteral("kaoshishijian"), NumberText::read(paper.kaoshishijian));
    papers.Update();
    // The insert may have drawn a fresh id when another machine took this one.
    return papers.Fields(QStringLiteral("id")).toString();
}

RecordsetPtr find(const Search& search)
{
    SqlFilter filter(QStringLiteral("select * from shitimulu"));
    if (search.kebie)
        filter.contains(QStringLiteral("timukebie"), *search.kebie);
    if (search.nianji)
        filter.contains(QStringLiteral("kaoshinianji"), *search.nianji);
    if (search.id)
        filter.contains(QStringLiteral("id"), *search.id);
    if (search.kaoshileixing)
        filter.contains(QStringLiteral("kaoshileixing"), *search.kaoshileixing);
    if (search.shitimiaoshu)
        filter.contains(QStringLiteral("shitimiaoshu"), *search.shitimiaoshu);
    // Without a condition the query would return the whole table, so the caller gets nullptr and
    // must test for it before using the set.
    if (filter.isEmpty())
        return nullptr;
    filter.orderBy(QStringLiteral("id"));
    return filter.open();
}

void deleteWithMembership(Recordset& papers)
{
    // Read before anything is deleted, because the membership rows are found by this id and the
    // current row is gone after Delete.
    const QString id = papers.Fields(QStringLiteral("id")).toString();
    // Both deletions run on the set's own connection, so this one transaction covers them; neither
    // is final before commit.
    Db::Transaction step(papers.connection());
    Db::exec(papers.connection(), QStringLiteral("delete from shijuan where shitimuluid = ?"),
             {id});
    papers.Delete();
    step.commit();
}

} // namespace PaperCatalog
