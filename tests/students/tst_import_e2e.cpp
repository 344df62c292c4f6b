// The real examadmin on a private X display, driven with real keys and
// mouse clicks: the office's roster, an Excel workbook written by
// libxlsxwriter, is chosen in "导入学生", previewed and imported; the
// students are stored with their leading zeros and dates.
#include "ProgramsOnDisplay.h"
#include "StudentTestSupport.h"

#include "common/db/Database.h"

#include <xlsxwriter.h>

using namespace StudentTest;

class tst_import_e2e : public QObject
{
    Q_OBJECT

private slots:
    void importWorkbook();

private:
    ProgramsOnDisplay m_programs;
};

void tst_import_e2e::importWorkbook()
{
    const QString problem = m_programs.setUp({QStringLiteral(EXAMADMIN_BIN)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString roster = m_programs.path(QStringLiteral("roster.xlsx"));
    lxw_workbook* book = workbook_new(QFile::encodeName(roster).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "名单");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    worksheet_write_string(sheet, 0, 0, "学号", nullptr);
    worksheet_write_string(sheet, 0, 1, "姓名", nullptr);
    worksheet_write_string(sheet, 0, 2, "入学时间", nullptr);
    const char* ids[] = {"0099001", "0099002"};
    const char* names[] = {"赵一", "钱二"};
    lxw_datetime entry = {2025, 9, 1, 0, 0, 0};
    for (int r = 0; r < 2; ++r) {
        worksheet_write_string(sheet, lxw_row_t(r + 1), 0, ids[r], nullptr);
        worksheet_write_string(sheet, lxw_row_t(r + 1), 1, names[r], nullptr);
        worksheet_write_datetime(sheet, lxw_row_t(r + 1), 2, &entry, date);
    }
    QCOMPARE(int(workbook_close(book)), int(LXW_NO_ERROR));

    QProcess* admin = m_programs.start(QStringLiteral("examadmin"));
    const QString main = m_programs.signInToAdmin();
    QVERIFY2(!main.isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    XvfbSession& x = m_programs.x();

    // 学生管理 (the second menu) → 导入学生.
    m_programs.click(main, 97, 10);
    for (int i = 0; i < 3; ++i)
        x.key(main, QStringLiteral("Down"));
    x.key(main, QStringLiteral("Return"));
    const QString window = x.waitForWindow(QStringLiteral("^导入学生$"), 30000);
    QVERIFY2(!window.isEmpty(), qPrintable(m_programs.diagnosis(admin)));

    // "选择文件..." has the focus; Enter presses it, the file dialog takes
    // the workbook's path.
    x.key(window, QStringLiteral("Return"));
    QThread::msleep(1500);
    x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), roster});
    x.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QThread::msleep(1500);

    // "导入", at the window's lower right.
    x.focus(window);
    const QString geometry =
        x.xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    int width = 1000;
    int height = 680;
    for (const QString& line : geometry.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("WIDTH=")))
            width = line.mid(6).toInt();
        if (line.startsWith(QLatin1String("HEIGHT=")))
            height = line.mid(7).toInt();
    }
    m_programs.click(window, width - 138, height - 21);

    QVERIFY(Db::openShared(m_programs.database()).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("student")), 2, 20000);
    QCOMPARE(studentValue(QStringLiteral("0099001"), QStringLiteral("name")).toString(),
             QStringLiteral("赵一"));
    QCOMPARE(studentValue(QStringLiteral("0099002"), QStringLiteral("ruxueshijian")).toString(),
             QStringLiteral("2025-09-01 00:00:00"));
    Db::closeShared();
}

QTEST_MAIN(tst_import_e2e)
#include "tst_import_e2e.moc"
