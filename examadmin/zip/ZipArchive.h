#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Zip packages held in memory (word-processor documents, workbooks), read,
// rewritten and made through libzip.
class ZipArchive
{
public:
    // Reads the package; ok() tells whether it is a zip file at all.
    explicit ZipArchive(const QByteArray& package);

    bool ok() const { return m_ok; }
    // The entries' names in the package's order.
    QStringList names() const { return m_names; }
    bool contains(const QString& name) const { return m_names.contains(name); }

    // The plain bytes of an entry. False, with nothing read, when the entry
    // is missing, would unpack to more than `maxBytes` or is damaged (its
    // checksum does not match).
    bool read(const QString& name, QByteArray* plain, qint64 maxBytes = 64 << 20) const;

    // The package again with the named entries' bytes replaced (stored
    // uncompressed); every other entry is copied as it is, in its place and
    // with its compression. Empty when the package cannot be rewritten.
    QByteArray rewritten(const QHash<QString, QByteArray>& replaced) const;

    // A new package of these entries in this order; those named in `stored`
    // are stored uncompressed, the others deflated.
    static QByteArray make(const QList<QPair<QString, QByteArray>>& entries,
                           const QStringList& stored = {});

private:
    QByteArray m_package;
    QStringList m_names;
    bool m_ok = false;
};
