/*
 * Builds the text of the server functions an exam machine calls and installs them through create.
 * A machine looks up student and paper, then zelbrin_exam_start writes the result row and one
 * answer row per question, keeps the hash of a new token and returns the token itself. The
 * functions that read answers, store them, report progress and hand in take that token and pass
 * zelbrin_exam_check before anything else. The attempt's row in kaoshichengji is what they share:
 * its locks put starting, storing and handing in in order, and a filled jiaojuanshijian closes the
 * attempt to further answers.
 */
#include "common/db/ExamFunctions.h"

#include "common/db/Database.h"
#include "common/db/Dialect.h"
#include "common/db/Schema.h"
#include "common/db/Settings.h"

#include <QStringList>

namespace ExamFunctions {
namespace {

// What every function of an exam machine starts with: it runs with the
// rights of its owner, the teachers' role, and finds only the system's own
// functions and tables, whatever the caller put on its search path. The
// caller's temporary tables come last: a temporary table named like one of
// the system's (a table of tokens of its own) must never stand in for it.
const QString kHeader =
    QStringLiteral(" SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp ");

// The columns of a table, with their types on the server, leaving out those
// the exam machines must not read; "name type" pairs and the bare names.
struct Columns
{
    // For a text column id, typed gets "id TEXT" for a RETURNS TABLE list and names gets "t.id"
    // for the SELECT. The query using names must therefore call its table t. The prefix matters in
    // PL/pgSQL, where the result columns are variables too and a bare id would be ambiguous.
    QStringList typed;
    QStringList names;
};

// An empty `only` means all columns, and `without` wins over `only`. Both lists are filled in one
// pass in the schema's order, so the declared result columns and the selected ones line up by
// position. The table must be one that Schema knows.
Columns columnsOf(const QString& table, const QStringList& only, const QStringList& without)
{
    Columns out;
    for (const Schema::Column& col : Schema::table(table)->columns) {
        if ((!only.isEmpty() && !only.contains(col.name)) || without.contains(col.name))
            continue;
        out.typed << col.name + QLatin1Char(' ') +
                         Dialect::columnType(Dialect::Engine::Server, col.kind);
        out.names << QStringLiteral("t.") + col.name;
    }
    return out;
}

// "xuanze%1" becomes xuanze1, xuanze2 and so on up to xuanze6.
QStringList six(const QString& pattern)
{
    QStringList out;
    for (int i = 1; i <= 6; ++i)
        out << pattern.arg(i);
    return out;
}

// The hash a token is kept as.
const QString kHashOf = QStringLiteral("encode(sha256(convert_to(%1, 'UTF8')), 'hex')");

// The server's time, as the tables hold times.
const QString kNow = QStringLiteral("to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS')");

// These five functions concern no attempt and so take no token. They are plain SQL marked STABLE,
// which only read. PostgreSQL checks the body of an SQL function when it is created, so the tables
// named here must exist by then. Parameters start with a_ because in an SQL function a column of
// the same name would win over the parameter.
void createLookups(const QSqlDatabase& db)
{
    // An unknown number gives no row rather than an error.
    Db::exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION zelbrin_exam_student(a_number TEXT) "
                                "RETURNS TABLE(id TEXT, Name TEXT, nianji TEXT, banji TEXT) "
                                "LANGUAGE sql STABLE") +
                     kHeader +
                     QStringLiteral("AS $body$ SELECT t.id, t.Name, t.nianji, t.banji FROM "
                                    "student t WHERE t.id = a_number $body$"));

    // The header, and how many questions the paper holds: the machine draws
    // one id per question for its start.
    const Columns paper = columnsOf(QStringLiteral("shitimulu"), {}, {});
    // The inner count refers to t.id, the paper row of the outer query. count(*) is a bigint,
    // hence the cast to the INTEGER declared for the result.
    Db::exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION zelbrin_exam_paper(a_number TEXT) "
                                "RETURNS TABLE(") +
                     paper.typed.join(QStringLiteral(", ")) +
                     QStringLiteral(", questions INTEGER) LANGUAGE sql STABLE") + kHeader +
                     QStringLiteral("AS $body$ SELECT ") + paper.names.join(QStringLiteral(", ")) +
                     QStringLiteral(", CAST((SELECT count(*) FROM shijuan m WHERE m.shitimuluid = "
                                    "t.id) AS INTEGER) FROM shitimulu t WHERE t.id = a_number "
                                    "$body$"));

    // The schema's version, which the exam role cannot read from its table:
    // a machine refuses a database of another version.
    Db::exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION zelbrin_exam_version() RETURNS "
                                "INTEGER LANGUAGE sql STABLE") +
                     kHeader +
                     QStringLiteral("AS $body$ SELECT CAST(max(version) AS INTEGER) FROM "
                                    "schemaversion $body$"));

    // The settings an exam machine reads; the others (account passwords
    // among them) stay the teachers'.
    Db::exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION zelbrin_exam_setting(a_name TEXT) "
                                "RETURNS TEXT LANGUAGE sql STABLE") +
                     kHeader +
                     QStringLiteral("AS $body$ SELECT t.zhi FROM shezhi t WHERE t.mingcheng = "
                                    "a_name AND a_name IN ('%1') $body$")
                         .arg(Settings::nameOf(Settings::Key::ExamFullScreen)));

    // A question of some paper, without its right choices and its model answer.
    const Columns question =
        columnsOf(QStringLiteral("shiti"), {},
                  six(QStringLiteral("shifouzhengque%1")) << QStringLiteral("wendatizhengquedaan"));
    // A question that no paper uses gives no row, just as an unknown id does. The columns come
    // from the schema, so a column added to shiti appears here by itself; one that reveals the
    // answer has to join the list left out above. PostgreSQL does not let CREATE OR REPLACE change
    // the result columns of an existing function, so after such a change the old one must be
    // dropped first.
    Db::exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION zelbrin_exam_question(a_id TEXT) "
                                "RETURNS TABLE(") +
                     question.typed.join(QStringLiteral(", ")) +
                     QStringLiteral(") LANGUAGE sql STABLE") + kHeader +
                     QStringLiteral("AS $body$ SELECT ") +
                     question.names.join(QStringLiteral(", ")) +
                     QStringLiteral(" FROM shiti t WHERE t.id = a_id AND EXISTS (SELECT 1 FROM "
                                    "shijuan m WHERE m.shitiid = a_id) $body$"));
}

// The token check every function of an attempt makes first.
void createTokenCheck(const QSqlDatabase& db)
{
    // The primary key allows one token per attempt, so a new token replaces the old one. IF NOT
    // EXISTS keeps the tokens of running attempts when create runs again.
    Db::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS kaoshilingpai (kaoshiID TEXT NOT NULL "
                                "PRIMARY KEY, lingpai TEXT NOT NULL)"));
    // Returns nothing when the token fits and raises 42501 otherwise. A wrong token and an attempt
    // without a token row end the same way, and the error stops the calling function before its
    // own statements run.
    Db::exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION zelbrin_exam_check(a_attempt TEXT, "
                                "a_token TEXT) RETURNS void LANGUAGE plpgsql") +
                     kHeader +
                     QStringLiteral("AS $body$ BEGIN "
                                    "IF NOT EXISTS (SELECT 1 FROM kaoshilingpai k WHERE "
                                    "k.kaoshiID = a_attempt AND k.lingpai = ") +
                     kHashOf.arg(QStringLiteral("coalesce(a_token, '')")) +
                     QStringLiteral(") THEN RAISE EXCEPTION 'this machine does not sit attempt %', "
                                    "a_attempt USING ERRCODE = '42501'; END IF; END $body$"));
}

// The generated function first looks for an attempt of this student on this paper, and only then
// checks the paper, the student and the number of questions. Each refusal returns one row with the
// status first and Null in the other columns. Taking up an attempt clears jixuxukeren, so one
// permission serves one takeover: at the default isolation level a second machine waits on the row
// lock, then finds the permission gone and gets kAlreadySat. The start time returned is the
// original one, not the time of the takeover.
void createStart(const QSqlDatabase& db)
{
    // Used twice in the INSERT of the answer rows: bare as target columns, and with "m." as the
    // values copied from the paper's rows. Both lists must keep the same order.
    const QStringList flags = six(QStringLiteral("shifouzhengque%1"));
    // Each tick column starts at 0. The zeros are written out in the INSERT below, so their number
    // has to match this list.
    const QStringList ticks = six(QStringLiteral("xuanze%1"));
    QStringList memberFlags;
    for (const QString& flag : flags)
        memberFlags << QStringLiteral("m.") + flag;
    // With 40 questions a new start needs 41 ids: a_ids[1] is the result row, the first question
    // takes a_ids[2] and the last a_ids[41]. A takeover needs only a_ids[1], for its log row. The
    // exception handler undoes all the block wrote, so if that log id is taken the permission is
    // restored and a retry can still resume. The first arg call fills %1 to %9 and the second %10
    // to %12, so text inserted by the first must not contain a percent sign followed by a digit.
    const QString body =
        QStringLiteral(
            "DECLARE earlier RECORD; p RECORD; s RECORD; questions INTEGER; broken TEXT; "
            "t TEXT := gen_random_uuid()::text || gen_random_uuid()::text; now_ TEXT := %1; "
            "BEGIN "
            // Any earlier attempt blocks, unless a teacher allowed it to go on:
            // then the machine takes it up, and a machine that held it before
            // loses it with its token.
            "SELECT c.id, c.jiaojuanshijian, c.jixuxukeren, c.kaoshishijian, c.jiashifenzhong, "
            "c.dangqiantimu INTO earlier FROM kaoshichengji c WHERE c.studentid = a_student AND "
            "c.shitimuluid = a_paper FOR UPDATE; "
            "IF FOUND THEN "
            "  IF earlier.jiaojuanshijian IS NOT NULL OR coalesce(earlier.jixuxukeren, '') = '' "
            "THEN "
            "    RETURN QUERY SELECT '%2'::text, NULL::text, NULL::text, NULL::text, "
            "NULL::double precision, NULL::double precision; RETURN; "
            "  END IF; "
            "  UPDATE kaoshichengji SET jixuxukeren = '', jiqiming = a_machine, zuihoulianxi = "
            "now_ "
            "WHERE id = earlier.id; "
            "  INSERT INTO kaoshicaozuo (id, kaoshiID, caozuo, caozuoren, caozuoshijian, shuoming) "
            "VALUES (a_ids[1], earlier.id, '继续考试', earlier.jixuxukeren, now_, "
            "'在' || a_machine || '上继续'); "
            "  INSERT INTO kaoshilingpai (kaoshiID, lingpai) VALUES (earlier.id, %3) "
            "ON CONFLICT (kaoshiID) DO UPDATE SET lingpai = EXCLUDED.lingpai; "
            "  RETURN QUERY SELECT '%4'::text, earlier.id, t, earlier.kaoshishijian, "
            "coalesce(earlier.jiashifenzhong, 0), coalesce(earlier.dangqiantimu, 0); RETURN; "
            "END IF; "
            "SELECT * INTO p FROM shitimulu WHERE id = a_paper; "
            "IF NOT FOUND THEN RETURN QUERY SELECT '%5'::text, NULL::text, NULL::text, NULL::text, "
            "NULL::double precision, NULL::double precision; RETURN; END IF; "
            "SELECT * INTO s FROM student WHERE id = a_student; "
            "IF NOT FOUND THEN RETURN QUERY SELECT '%6'::text, NULL::text, NULL::text, NULL::text, "
            "NULL::double precision, NULL::double precision; RETURN; END IF; "
            "SELECT count(*) INTO questions FROM shijuan WHERE shitimuluid = a_paper; "
            "IF questions = 0 THEN RETURN QUERY SELECT '%7'::text, NULL::text, NULL::text, "
            "NULL::text, NULL::double precision, NULL::double precision; RETURN; END IF; "
            // The ids come from the machine's own ranges: one for the result row
            // and one per question.
            "IF coalesce(array_length(a_ids, 1), 0) < questions + 1 THEN "
            "  RAISE EXCEPTION 'a start needs % ids', questions + 1 USING ERRCODE = '22023'; "
            "END IF; "
            "INSERT INTO kaoshichengji (id, studentid, shitimuluid, shitimiaoshu, kaoshikemu, "
            "kaoshijibie, kaoshileixing, kaoshifaqidanwei, kaoshizhixingdanwei, "
            "kaoshichengjipaiming, "
            "kaoshichengji, kaoshirennianji, kaoshirenbanji, kaoshishijian, kaoshishuoming, "
            "shifoupingjuan, jiqiming, zuihoulianxi, dangqiantimu, yidatishu, jixuxukeren) VALUES "
            "(a_ids[1], a_student, a_paper, p.shitimiaoshu, p.timukebie, '学校级', "
            "p.kaoshileixing, "
            "p.kaoshifaqidanwei, p.kaoshizhixingdanwei, 0, 0, s.nianji, s.banji, now_, '', '否', "
            "a_machine, now_, 1, 0, ''); "
            "INSERT INTO kaoshijilu (id, kaoshiID, studentid, shitimuluid, shitiid, timushuoming, "
            "meigexuanzedefen, meigecuowujianfen, zongdefen, paixu, %8, %9, wendatidaan) "
            "SELECT a_ids[1 + CAST(row_number() OVER (ORDER BY m.paixu, m.shitiid) AS INTEGER)], "
            "a_ids[1], a_student, a_paper, m.shitiid, m.timushuoming, m.meigexuanzedefen, "
            "m.meigecuowujianfen, m.zongdefen, m.paixu, %10, 0, 0, 0, 0, 0, 0, '' "
            "FROM shijuan m WHERE m.shitimuluid = a_paper; "
            "INSERT INTO kaoshilingpai (kaoshiID, lingpai) VALUES (a_ids[1], %3) "
            "ON CONFLICT (kaoshiID) DO UPDATE SET lingpai = EXCLUDED.lingpai; "
            "RETURN QUERY SELECT '%11'::text, a_ids[1], t, now_, CAST(0 AS DOUBLE PRECISION), "
            "CAST(1 AS DOUBLE PRECISION); "
            // Nothing of a start that meets a key is written. Another machine
            // that started the same student on the same paper a moment ago
            // holds the attempt; an id another machine wrote is drawn again.
            "EXCEPTION WHEN unique_violation THEN "
            "GET STACKED DIAGNOSTICS broken = CONSTRAINT_NAME; "
            "RETURN QUERY SELECT CASE WHEN broken = 'ux_kaoshichengji_attempt' THEN '%2' ELSE "
            "'%12' END::text, NULL::text, NULL::text, NULL::text, NULL::double precision, "
            "NULL::double precision; "
            "END")
            .arg(kNow, QString::fromLatin1(kAlreadySat), kHashOf.arg(QStringLiteral("t")),
                 QString::fromLatin1(kResumed), QString::fromLatin1(kNoPaper),
                 QString::fromLatin1(kNoStudent), QString::fromLatin1(kNoQuestions),
                 flags.join(QStringLiteral(", ")), ticks.join(QStringLiteral(", ")))
            .arg(memberFlags.join(QStringLiteral(", ")), QString::fromLatin1(kAdmitted),
                 QString::fromLatin1(kIdsTaken));
    // The names in RETURNS TABLE are variables inside the body, so none may equal a column the
    // body uses without a prefix. status is always one of the texts declared in the header, and a
    // caller must read it before the other columns.
    Db::exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION zelbrin_exam_start(a_student TEXT, "
                                "a_paper TEXT, a_machine TEXT, a_ids TEXT[]) "
                                "RETURNS TABLE(status TEXT, attempt_id TEXT, token TEXT, "
                                "started_at TEXT, extra_minutes DOUBLE PRECISION, "
                                "at_question DOUBLE PRECISION) LANGUAGE plpgsql") +
                     kHeader + QStringLiteral("AS $body$ ") + body + QStringLiteral(" $body$"));
}

void createAnswers(const QSqlDatabase& db)
{
    // Here the columns are listed by name because kaoshijilu also holds the flags of the right
    // choices: a new column stays out until it is added. The result follows the schema's order,
    // not the order of this list.
    const Columns rows = columnsOf(
        QStringLiteral("kaoshijilu"),
        QStringList{QStringLiteral("id"), QStringLiteral("shitiid"), QStringLiteral("paixu"),
                    QStringLiteral("timushuoming"), QStringLiteral("meigexuanzedefen"),
                    QStringLiteral("meigecuowujianfen"), QStringLiteral("zongdefen"),
                    QStringLiteral("wendatidaan")}
            << six(QStringLiteral("xuanze%1")),
        {});
    // Sorting by paixu and then shitiid is the order in which the start dealt out the row ids;
    // shitiid settles equal paixu values, so a resumed attempt shows its questions in the same
    // order.
    Db::exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION zelbrin_exam_answers(a_attempt TEXT, "
                                "a_token TEXT) RETURNS TABLE(") +
                     rows.typed.join(QStringLiteral(", ")) +
                     QStringLiteral(") LANGUAGE plpgsql STABLE") + kHeader +
                     QStringLiteral("AS $body$ BEGIN PERFORM zelbrin_exam_check(a_attempt, "
                                    "a_token); RETURN QUERY SELECT ") +
                     rows.names.join(QStringLiteral(", ")) +
                     QStringLiteral(" FROM kaoshijilu t WHERE t.kaoshiID = a_attempt ORDER BY "
                                    "t.paixu, t.shitiid; END $body$"));
}

// The generated function overwrites all six ticks and the text of one answer row at each call, so
// the caller passes the whole answer, not just what changed.
void createStore(const QSqlDatabase& db)
{
    QStringList params;
    QStringList sets;
    for (int i = 1; i <= 6; ++i) {
        // The six parameters must agree with the six INTEGERs in signatures().
        params << QStringLiteral("a_tick%1 INTEGER").arg(i);
        // Anything but 1 is stored as 0: a Null or a 2 clears the tick.
        sets << QStringLiteral("xuanze%1 = CASE WHEN a_tick%1 = 1 THEN 1 ELSE 0 END").arg(i);
    }
    // FOR SHARE on the attempt's row conflicts with the hand-in's FOR UPDATE. A hand-in waits for
    // a store under way and then scores its answer; a store that comes later waits, finds the
    // attempt closed and raises 55000. Without the lock an answer could change after it was
    // scored. The condition on kaoshiID keeps a token from writing to a row of another attempt.
    Db::exec(
        db,
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION zelbrin_exam_store(a_attempt TEXT, a_token TEXT, "
            "a_row TEXT, ") +
            params.join(QStringLiteral(", ")) +
            QStringLiteral(", a_text TEXT) RETURNS void LANGUAGE plpgsql") + kHeader +
            QStringLiteral(
                "AS $body$ BEGIN PERFORM zelbrin_exam_check(a_attempt, a_token); "
                "PERFORM 1 FROM kaoshichengji c WHERE c.id = a_attempt AND c.jiaojuanshijian IS "
                "NULL FOR SHARE; "
                "IF NOT FOUND THEN RAISE EXCEPTION 'attempt % is handed in', a_attempt USING "
                "ERRCODE = '55000'; END IF; "
                "UPDATE kaoshijilu SET ") +
            sets.join(QStringLiteral(", ")) +
            QStringLiteral(", wendatidaan = coalesce(a_text, '') WHERE id = a_row AND kaoshiID = "
                           "a_attempt; "
                           "IF NOT FOUND THEN RAISE EXCEPTION 'no answer row % in attempt %', "
                           "a_row, a_attempt USING ERRCODE = '42501'; END IF; END $body$"));
}

// The hand-in locks the attempt's row, scores, and writes total and time in one transaction. A
// second call waits for the first, then finds the time set and returns the stored total without
// scoring again.
void createFollowAndHandIn(const QSqlDatabase& db)
{
    // Once the attempt is handed in the UPDATE matches no row, but the SELECT still answers. This
    // is how a machine learns that the attempt was closed elsewhere, and any change to its extra
    // minutes.
    Db::exec(db,
             QStringLiteral(
                 "CREATE OR REPLACE FUNCTION zelbrin_exam_follow(a_attempt TEXT, a_token TEXT, "
                 "a_question INTEGER, a_answered INTEGER) RETURNS TABLE(extra_minutes DOUBLE "
                 "PRECISION, handed_in_at TEXT, total DOUBLE PRECISION) LANGUAGE plpgsql") +
                 kHeader +
                 QStringLiteral(
                     "AS $body$ BEGIN PERFORM zelbrin_exam_check(a_attempt, a_token); "
                     "IF a_question IS NOT NULL THEN UPDATE kaoshichengji SET zuihoulianxi = %1, "
                     "dangqiantimu = a_question, yidatishu = a_answered WHERE id = a_attempt AND "
                     "jiaojuanshijian IS NULL; END IF; "
                     "RETURN QUERY SELECT coalesce(c.jiashifenzhong, 0), c.jiaojuanshijian, "
                     "coalesce(c.kaoshichengji, 0) FROM kaoshichengji c WHERE c.id = a_attempt; "
                     "END $body$")
                     .arg(kNow));
    // A hand-in that meets its attempt handed in already (by a teacher, or
    // by this machine before its answer was lost) gives the total stored.
    Db::exec(db,
             QStringLiteral("CREATE OR REPLACE FUNCTION zelbrin_exam_hand_in(a_attempt TEXT, "
                            "a_token TEXT, a_answered INTEGER) RETURNS DOUBLE PRECISION "
                            "LANGUAGE plpgsql") +
                 kHeader +
                 QStringLiteral(
                     "AS $body$ DECLARE c RECORD; result DOUBLE PRECISION; BEGIN "
                     "PERFORM zelbrin_exam_check(a_attempt, a_token); "
                     "SELECT r.jiaojuanshijian, r.kaoshichengji INTO c FROM kaoshichengji r WHERE "
                     "r.id = a_attempt FOR UPDATE; "
                     "IF c.jiaojuanshijian IS NOT NULL THEN RETURN coalesce(c.kaoshichengji, 0); "
                     "END IF; "
                     "result := zelbrin_score_attempt(a_attempt); "
                     "UPDATE kaoshichengji SET kaoshichengji = result, jiaojuanshijian = %1, "
                     "yidatishu = a_answered WHERE id = a_attempt; "
                     "RETURN result; END $body$")
                     .arg(kNow));
}

} // namespace

// Can run again on the same database, since functions are replaced and the token table is kept.
// The schema's tables and zelbrin_score_attempt must exist first: the lookups are checked against
// the tables, and REVOKE fails for a function that is missing. Replacing a function keeps the
// rights already granted on it.
void create(const QSqlDatabase& db)
{
    createLookups(db);
    createTokenCheck(db);
    createStart(db);
    createAnswers(db);
    createStore(db);
    createFollowAndHandIn(db);
    // No role runs them unless it is given the right to: the teachers' role
    // owns them, and ExamRole gives them to the exam machines' role.
    QStringList functions = signatures();
    // These two are missing from signatures(), so the exam role gets no right to call them
    // directly. The other functions still can, because SECURITY DEFINER runs them with their
    // owner's rights.
    functions << QStringLiteral("zelbrin_exam_check(TEXT, TEXT)")
              << QStringLiteral("zelbrin_score_attempt(TEXT)");
    // PostgreSQL lets PUBLIC execute a new function by default, so that right has to be taken away
    // explicitly.
    for (const QString& signature : std::as_const(functions))
        Db::exec(db, QStringLiteral("REVOKE ALL ON FUNCTION ") + signature +
                         QStringLiteral(" FROM PUBLIC"));
}

QStringList signatures()
{
    // GRANT and REVOKE find a function by its argument types, so each entry must match its CREATE
    // statement. Changing a parameter's type creates a second function beside the old one, which
    // stays until it is dropped.
    return {QStringLiteral("zelbrin_exam_version()"),
            QStringLiteral("zelbrin_exam_setting(TEXT)"),
            QStringLiteral("zelbrin_exam_student(TEXT)"),
            QStringLiteral("zelbrin_exam_paper(TEXT)"),
            QStringLiteral("zelbrin_exam_question(TEXT)"),
            QStringLiteral("zelbrin_exam_start(TEXT, TEXT, TEXT, TEXT[])"),
            QStringLiteral("zelbrin_exam_answers(TEXT, TEXT)"),
            QStringLiteral("zelbrin_exam_store(TEXT, TEXT, TEXT, INTEGER, INTEGER, INTEGER, "
                           "INTEGER, INTEGER, INTEGER, TEXT)"),
            QStringLiteral("zelbrin_exam_follow(TEXT, TEXT, INTEGER, INTEGER)"),
            QStringLiteral("zelbrin_exam_hand_in(TEXT, TEXT, INTEGER)")};
}

} // namespace ExamFunctions
