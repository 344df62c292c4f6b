/*
 * Holds the unsent answers of one attempt in a map and mirrors that map to one JSON file. The
 * folder is shared by every instance, while the attempt id and the map belong to the instance.
 * Call open() first: it sets the id from which write() derives the file name. After that, keep()
 * and stored() change the map and have write() bring the file into line, rewriting it whole or
 * deleting it.
 */
#include "examdesk/KeptAnswers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// An attempt's id as part of a file name: its letters and digits alone.
QString safeName(const QString& attemptId)
{
    QString name;
    for (const QChar c : attemptId)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            name.append(c);
    return name;
}

QString& keptFolder()
{
    // Built on the first call, so setFolder() works however early it runs.
    static QString folder;
    return folder;
}

} // namespace

void KeptAnswers::setFolder(const QString& folder)
{
    keptFolder() = folder;
}

QString KeptAnswers::folder()
{
    return keptFolder();
}

QString KeptAnswers::fileOf(const QString& attemptId)
{
    return folder() + QLatin1Char('/') + safeName(attemptId) + QStringLiteral(".json");
}

void KeptAnswers::open(const QString& attemptId)
{
    m_attemptId = attemptId;
    // Emptied before any early return, so a missing or foreign file leaves no answers of a
    // previous attempt.
    m_answers.clear();
    QFile file(fileOf(attemptId));
    if (folder().isEmpty() || safeName(attemptId).isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    // Malformed JSON gives an empty object, whose missing id then fails the comparison below.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // File names drop punctuation, so "A-1" and "A1" both lead to A1.json. The full id inside the
    // file decides whose answers these are.
    if (root.value(QStringLiteral("attempt")).toString() != attemptId)
        return;
    const QJsonArray rows = root.value(QStringLiteral("answers")).toArray();
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QJsonArray ticks = row.value(QStringLiteral("ticks")).toArray();
        ExamAnswer answer;
        // A shorter list leaves the remaining ticks at their defaults, and entries past the sixth
        // are ignored.
        for (int i = 0; i < 6 && i < ticks.size(); ++i)
            answer.ticks[size_t(i)] = ticks.at(i).toInt() == 1 ? 1 : 0;
        answer.text = row.value(QStringLiteral("text")).toString();
        const QString id = row.value(QStringLiteral("row")).toString();
        if (!id.isEmpty())
            m_answers.insert(id, answer);
    }
}

std::optional<ExamAnswer> KeptAnswers::answerOf(const QString& rowId) const
{
    const auto it = m_answers.constFind(rowId);
    if (it == m_answers.constEnd())
        return std::nullopt;
    return it.value();
}

bool KeptAnswers::keep(const QString& rowId, const ExamAnswer& answer)
{
    const auto it = m_answers.constFind(rowId);
    if (it != m_answers.constEnd() && it.value() == answer)
        return true;
    m_answers.insert(rowId, answer);
    return write();
}

void KeptAnswers::stored(const QString& rowId, const ExamAnswer& answer)
{
    const auto it = m_answers.find(rowId);
    // Compared by value: if "a" was sent and the row has held "b" since, "b" stays.
    if (it == m_answers.end() || it.value() != answer)
        return;
    m_answers.erase(it);
    write();
}

bool KeptAnswers::write()
{
    // No folder counts as success, since memory is then the intended place; a folder with an
    // unusable id is a failure.
    if (folder().isEmpty() || safeName(m_attemptId).isEmpty())
        return folder().isEmpty();
    const QString path = fileOf(m_attemptId);
    // With nothing left to keep, the file goes too, so a later open() finds no old answers.
    if (m_answers.isEmpty()) {
        QFile::remove(path);
        return true;
    }
    if (!QDir().mkpath(folder())) {
        qWarning("kept answers: the folder %s cannot be made", qPrintable(folder()));
        return false;
    }
    QFile::setPermissions(folder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QJsonArray rows;
    for (auto it = m_answers.constBegin(); it != m_answers.constEnd(); ++it) {
        QJsonArray ticks;
        for (const int tick : it.value().ticks)
            ticks.append(tick);
        rows.append(QJsonObject{{QStringLiteral("row"), it.key()},
                                {QStringLiteral("ticks"), ticks},
                                {QStringLiteral("text"), it.value().text}});
    }
    const QJsonObject root{{QStringLiteral("attempt"), m_attemptId},
                           {QStringLiteral("answers"), rows}};
    // QSaveFile replaces the target only on commit(), so a failed write leaves the previous file
    // whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        qWarning("kept answers: %s cannot be written: %s", qPrintable(path),
                 qPrintable(file.errorString()));
        return false;
    }
    return true;
}
