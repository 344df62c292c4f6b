/*
 * Fills combo boxes from a record set column and turns an Enter key into a Tab key sent to the
 * focused widget.
 */
#include "common/ui/ListFill.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QWidget>

void FillListFromRecordset(QComboBox* list, Recordset& rs, const QString& column)
{
    if (rs.RecordCount() == 0)
        return;
    rs.MoveFirst();
    while (!rs.isEOF()) {
        list->addItem(rs.Fields(column).toString());
        rs.MoveNext();
    }
    list->setCurrentIndex(0);
}

void EnterAsTab(int keyCode)
{
    if (keyCode != 13 && keyCode != Qt::Key_Return && keyCode != Qt::Key_Enter)
        return;
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    // The press may already have moved the focus, so the release goes to the widget focused now,
    // as it would from a real keyboard.
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : focus,
                            &release);
}
