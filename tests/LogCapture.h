#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// The lines the program's log (the Qt message handler) received while `run`
// ran; they are kept from the test's own output.
inline QStringList logOf(const std::function<void()>& run)
{
    static QStringList* lines = nullptr;
    QStringList received;
    lines = &received;
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { *lines << text; });
    run();
    qInstallMessageHandler(before);
    lines = nullptr;
    return received;
}
