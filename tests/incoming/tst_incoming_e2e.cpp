// The real examadmin on a private X display, driven with real keys and
// clicks: a teacher chooses a photo of 60 MB for a new student through the
// window's file dialog; it is refused with the message that names the
// limit, and the student is saved without a photo.
#include "ProgramsOnDisplay.h"
#include "students/StudentTestSupport.h"

#include "common/db/Database.h"

#include <QElapsedTimer>

using namespace StudentTest;

class tst_incoming_e2e : public QObject
{
    Q_OBJECT

private slots:
    void oversizePhotoIsRefused();

private:
    ProgramsOnDisplay m_programs;
    QProcess* m_admin = nullptr;
};

void tst_incoming_e2e::oversizePhotoIsRefused()
{
    const QString problem = m_programs.setUp({QStringLiteral(EXAMADMIN_BIN)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // A valid picture at its start, then zeros: sparse, so made at once.
    const QString photo = m_programs.path(QStringLiteral("big.jpg"));
    {
        QFile file(photo);
        const QByteArray start = pictureBytes("JPG", Qt::darkGreen, 90);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(start), start.size());
        QVERIFY(file.resize(60 * 1024 * 1024));
    }

    m_admin = m_programs.start(QStringLiteral("examadmin"));
    const QString main = m_programs.signInToAdmin();
    QVERIFY2(!main.isEmpty(), qPrintable(m_programs.diagnosis(m_admin)));
    XvfbSession& x = m_programs.x();

    // "学生资料录入": a student number typed over the proposed one, a name,
    // then "照片图片文件..." and the photo's path into its file dialog.
    m_programs.click(main, 97, 234);
    const QString editor = x.waitForWindow(QStringLiteral("^输入学生资料$"), 30000);
    QVERIFY2(!editor.isEmpty(), qPrintable(m_programs.diagnosis(m_admin)));
    x.type(editor, QStringLiteral("BIG2026001"));
    x.key(editor, QStringLiteral("Tab"));
    x.type(editor, QStringLiteral("Wang Da"));
    m_programs.click(editor, 1014, 218);
    const QString open = x.waitForWindow(QStringLiteral("^照片图片文件$"), 30000);
    QVERIFY2(!open.isEmpty(), qPrintable(m_programs.diagnosis(m_admin)));
    QThread::msleep(300); // the dialog lists its folder before it takes keys
    x.type(open, photo);
    x.key(open, QStringLiteral("Return"));

    // The refusal is shown in a message box; Enter closes it.
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    const QByteArray expected = QStringLiteral("有 60 MB，超过了图片的上限 10 MB").toUtf8();
    while (!said.contains(expected) && waited.elapsed() < 20000) {
        m_admin->waitForReadyRead(200);
        said += m_admin->readAll();
    }
    QVERIFY2(said.contains(expected), said.constData());
    QThread::msleep(300);
    x.key(m_programs.focusedWindow(), QStringLiteral("Return"));
    QThread::msleep(300);

    // Alt+S saves the student; the photo was not taken.
    x.focus(editor);
    x.key(editor, QStringLiteral("alt+s"));
    QVERIFY(Db::openShared(m_programs.database()).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(
        studentValue(QStringLiteral("BIG2026001"), QStringLiteral("name")).toString(),
        QStringLiteral("Wang Da"), 20000);
    QVERIFY(studentValue(QStringLiteral("BIG2026001"), QStringLiteral("picture"))
                .toByteArray()
                .isEmpty());
    Db::closeShared();
}

QTEST_MAIN(tst_incoming_e2e)
#include "tst_incoming_e2e.moc"
