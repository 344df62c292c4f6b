// The question bank under load, each figure beside a plain baseline of the
// same database work done with Qt SQL statements in the same run:
//  1. moving in the question editor through a paper of 100 questions whose
//     texts hold a 200 KB picture each: the shown question is changed, then
//     "下一题" saves it (question row and membership row) and shows the next;
//     the baseline writes the same two rows and reads the next question's
//     text with plain statements. Goal: under 50 ms a move.
//  2. the question search's result for a bank of 10,000 such questions:
//     ticking "考试描述", clicking "查询(&Q)" until the list and the preview
//     of its first question show, in a process of its own so that its peak
//     memory is its own; the baseline selects the four listed columns with a
//     plain statement. Goal: under 100 ms and under 64 MB, pictures not read.
//
// bench_questionbank [moves] changes the 99 moves of part 1.
#include "DeskBenchPaper.h"
#include "DeskBenchStats.h"

#include "bench/BenchFigures.h"
#include "common/db/Database.h"
#include "common/ui/DataGrid.h"
#include "common/ui/MediaPlayerFake.h"
#include "common/ui/RichTextField.h"
#include "common/util/Messages.h"
#include "common/volume/MixerFake.h"
#include "examadmin/questionbank/QuestionSearchPanel.h"
#include "examadmin/questionbank/chaxuntimu.h"
#include "examadmin/questionbank/inputshiti.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>

#include "bench/PlainStatements.h"
#include <QTemporaryDir>
#include <QTextCursor>

#include <cstdio>

using namespace DeskBenchStats;

namespace {

const QString kPaper = QStringLiteral("202603040800000001");
constexpr int kBank = 10000;

void report(const char* what, const Timings& t)
{
    std::printf("  %-46s median %8.2f ms  p95 %8.2f ms  max %8.2f ms  (cpu median %7.2f ms)\n",
                what, median(t.wall), percentile(t.wall, 0.95), maximum(t.wall), median(t.cpu));
}

// The plain side of one move: the question row with its text and the
// membership row written, the next question's text read.
void plainMove(PlainStatements& prepared, const QString& questionId, const QString& memberId,
               const QByteArray& rtf, const QString& nextQuestion)
{
    const QSqlDatabase db = Db::SharedConnection();
    {
        Db::Transaction step(db);
        QSqlQuery& q = prepared(QStringLiteral("UPDATE shiti SET shitineirong = ?, "
                                               "ceshizhishidian = ? WHERE id = ?"));
        q.addBindValue(rtf);
        q.addBindValue(QStringLiteral("plain"));
        q.addBindValue(questionId);
        q.exec();
        QSqlQuery& m = prepared(QStringLiteral("UPDATE shijuan SET timushuoming = ? WHERE id = ?"));
        m.addBindValue(QStringLiteral("plain"));
        m.addBindValue(memberId);
        m.exec();
        step.commit();
    }
    QSqlQuery& r = prepared(QStringLiteral("SELECT * FROM shiti WHERE id = ?"));
    r.addBindValue(nextQuestion);
    r.exec();
    r.next();
    const QByteArray next = r.value(QStringLiteral("shitineirong")).toByteArray();
    r.finish();
    if (next.isEmpty())
        std::printf("plain read found no text\n");
}

void editorMoves(int moves)
{
    std::printf("Question editor, paper of 100 questions with a 200 KB picture each\n");
    QTemporaryDir dir;
    if (!Db::openShared(dir.path() + QStringLiteral("/exam.mdb")).isEmpty())
        qFatal("cannot open the bench database");
    DeskBenchPaper::addPaper(kPaper, 100, 60);

    Timings editor, plain;
    {
        inputshiti w;
        w.shitimuluid->setText(kPaper);
        w.show();
        w.MyConndb();
        w.Command1->click(); // from the last question back to the first
        for (int i = 0; i < 99; ++i)
            w.Command1->click();
        QApplication::processEvents();
        for (int i = 0; i < moves; ++i) {
            QTextCursor cursor(w.shitineirong->document());
            cursor.insertText(QStringLiteral("改"));
            Stopwatch s;
            w.Command2->click();
            QApplication::processEvents();
            editor.add(s);
        }
        w.close();
    }
    RecordsetPtr members = OpenRecordset(
        QStringLiteral("select * from shijuan where shitimuluid = ? order by paixu"), {kPaper});
    PlainStatements statements(Db::SharedConnection());
    for (int i = 0; i < moves && i + 1 < members->RecordCount(); ++i) {
        members->moveTo(i);
        const QString question = members->Fields(QStringLiteral("shitiid")).toString();
        const QByteArray rtf = Db::scalar(QStringLiteral("select shitineirong from shiti "
                                                         "where id = ?"),
                                          {question})
                                   .toByteArray();
        members->moveTo(i + 1);
        const QString next = members->Fields(QStringLiteral("shitiid")).toString();
        members->moveTo(i);
        Stopwatch s;
        plainMove(statements, question, members->Fields(QStringLiteral("id")).toString(), rtf,
                  next);
        plain.add(s);
    }
    statements = PlainStatements(QSqlDatabase());
    report("editor: change, 下一题 (save + show next)", editor);
    report("plain: same two writes + next text read", plain);
    std::printf("  goal: editor median under 50 ms -> %s\n",
                median(editor.wall) < 50 ? "met" : "NOT MET");
    Db::closeShared();
}

void buildBank(const QString& path)
{
    if (!Db::openShared(path).isEmpty())
        qFatal("cannot open the bench database");
    const QByteArray rtf = DeskBenchPaper::questionRtf(1, DeskBenchPaper::noisePng(1));
    Db::Transaction step;
    for (int i = 0; i < kBank; ++i)
        Db::exec(QStringLiteral("insert into shiti (id, shitileixing, shitineirong, shitimiaoshu, "
                                "nianji, ceshizhishidian) values (?, '单选题', ?, ?, '初二', ?)"),
                 {QStringLiteral("2026030408%1").arg(i, 8, 10, QLatin1Char('0')), rtf,
                  QStringLiteral("期中数学 第%1题").arg(i),
                  QStringLiteral("知识点%1").arg(i % 50)});
    step.commit();
    Db::closeShared();
}

// In a process of its own: one search, its time and the process's memory.
int searchChild(const QString& path, bool plain)
{
    if (!Db::openShared(path).isEmpty())
        return 2;
    const long before = BenchFigures::statusKilobytes("VmRSS:");
    Stopwatch s;
    int rows = 0;
    std::unique_ptr<chaxuntimu> window;
    if (plain) {
        QSqlQuery q(Db::SharedConnection());
        q.prepare(QStringLiteral("SELECT id, shitimiaoshu, nianji, ceshizhishidian FROM shiti "
                                 "WHERE shitimiaoshu LIKE ? ORDER BY id"));
        q.addBindValue(QStringLiteral("%期中%"));
        q.exec();
        QVector<QVariantList> kept;
        while (q.next())
            kept.append({q.value(0), q.value(1), q.value(2), q.value(3)});
        rows = int(kept.size());
    } else {
        window = std::make_unique<chaxuntimu>();
        window->show();
        QApplication::processEvents();
        s.restart();
        window->search->Check1->setChecked(true);
        window->search->shitimiaoshu->setText(QStringLiteral("期中"));
        window->search->Command1->click();
        QApplication::processEvents();
        rows = window->search->DataGrid1->model()->rowCount();
    }
    const double wall = s.wallMs();
    const double cpu = s.cpuMs();
    std::printf("%d %.2f %.2f %ld %ld\n", rows, wall, cpu, BenchFigures::statusKilobytes("VmHWM:"),
                BenchFigures::statusKilobytes("VmRSS:") - before);
    return 0;
}

void questionSearch(const QString& self)
{
    std::printf("Question search, bank of %d questions with a 200 KB picture each\n", kBank);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/exam.mdb");
    QElapsedTimer built;
    built.start();
    buildBank(path);
    std::printf("  (bank of %.0f MB built in %.1f s)\n", double(QFileInfo(path).size()) / 1048576.0,
                double(built.elapsed()) / 1000);
    for (const bool plain : {false, true}) {
        Timings t;
        std::vector<double> peak, growth;
        int rows = 0;
        for (int round = 0; round < 6; ++round) {
            QProcess child;
            child.start(
                self,
                {plain ? QStringLiteral("--plain-search") : QStringLiteral("--search"), path});
            child.waitForFinished(120000);
            const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
            if (f.size() < 5) {
                std::printf("  search process failed: %s\n",
                            child.readAllStandardError().constData());
                return;
            }
            if (round == 0)
                continue; // the first one warms the file cache
            rows = f[0].toInt();
            t.add(f[1].toDouble(), f[2].toDouble());
            peak.push_back(f[3].toDouble() / 1024);
            growth.push_back(f[4].toDouble() / 1024);
        }
        report(plain ? "plain: select of the four listed columns"
                     : "chaxuntimu: 查询 until list and preview show",
               t);
        std::printf("  %-46s %d rows, memory grown %.1f MB (peak of the process %.1f MB)\n", "",
                    rows, median(growth), median(peak));
        if (!plain)
            std::printf("  goal: under 100 ms and under 64 MB -> %s\n",
                        median(t.wall) < 100 && median(growth) < 64 ? "met" : "NOT MET");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Messages::startRecording();
    FakeMediaPlayers players;
    FakeMixers mixers;
    const QStringList args = app.arguments();
    if (args.size() >= 3 &&
        (args[1] == QStringLiteral("--search") || args[1] == QStringLiteral("--plain-search")))
        return searchChild(args[2], args[1] == QStringLiteral("--plain-search"));
    const int moves = args.size() >= 2 ? qBound(1, args[1].toInt(), 99) : 99;
    editorMoves(moves);
    questionSearch(app.applicationFilePath());
    return 0;
}
