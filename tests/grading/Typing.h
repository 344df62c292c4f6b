#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QtTest>

// Types text into a field as a user does: Latin text as key presses,
// Chinese text as an input method hands it over (one committed string).
inline void typeText(QWidget* field, const QString& text)
{
    bool latin = true;
    for (const QChar ch : text)
        latin = latin && ch.unicode() < 0x7f;
    if (latin) {
        QTest::keyClicks(field, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}
