#pragma once

#include <QString>

// A file that a writer needing a file name (a workbook library) writes
// under a temporary name in its target's folder, and that takes the
// target's place only when it is complete. An export that fails or is
// cancelled leaves neither a partial file nor the temporary one behind, and
// a file that was at the target before stays as it was. Writers that take a
// QIODevice use QSaveFile instead.
class StagedFile
{
public:
    explicit StagedFile(const QString& target);
    // Removes the temporary file unless it was committed.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Where the writer writes; empty when no temporary file could be made
    // in the target's folder (error() says why).
    QString path() const { return m_path; }
    QString error() const { return m_error; }

    // Puts the written file in the target's place, replacing a file there.
    // False, with error() set and the temporary file removed, when it cannot.
    bool commit();

private:
    QString m_target;
    QString m_path;
    QString m_error;
};
