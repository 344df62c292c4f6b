/*
 * Installs Qt's Chinese translations once on the application, then reads back texts that Qt itself
 * makes for message box buttons and for a line edit's context menu. The install sits in
 * initTestCase, which Qt Test runs before the other slots; if it fails, none of them runs, so they
 * can rely on the translation being there.
 */
#include "common/ui/QtChineseTexts.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Qt's own texts in a Chinese program: the buttons of questions and boxes,
// and the context menu of every text field.
class tst_qtchinesetexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void standardButtons_data();
    void standardButtons();
    void fieldContextMenu();
};

void tst_qtchinesetexts::initTestCase()
{
    QVERIFY2(QtChineseTexts::install(qApp),
             "Qt's Chinese translations are missing (qt6-translations-l10n)");
}

void tst_qtchinesetexts::standardButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    // Texts are compared whole, mnemonic included: "(&Y)" belongs to Yes, while OK has none.
    QTest::newRow("Yes") << int(QMessageBox::Yes) << QStringLiteral("是(&Y)");
    QTest::newRow("No") << int(QMessageBox::No) << QStringLiteral("否(&N)");
    QTest::newRow("OK") << int(QMessageBox::Ok) << QStringLiteral("确定");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QStringLiteral("取消");
}

void tst_qtchinesetexts::standardButtons()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Zelbrin考试系统"),
                    QStringLiteral("你确认结束考试吗？"), QMessageBox::StandardButton(button));
    QCOMPARE(box.button(QMessageBox::StandardButton(button))->text(), text);
}

void tst_qtchinesetexts::fieldContextMenu()
{
    QLineEdit field;
    // The caller owns this menu. Declared after the field, it is deleted before it, so the field
    // is still alive then.
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    // Only part of the joined text is compared, because an action's text can also carry a mnemonic
    // and a shortcut.
    QVERIFY2(texts.join(QLatin1Char(' ')).contains(QStringLiteral("复制")),
             qPrintable(texts.join(QLatin1Char(' '))));
}

QTEST_MAIN(tst_qtchinesetexts)
#include "tst_qtchinesetexts.moc"
