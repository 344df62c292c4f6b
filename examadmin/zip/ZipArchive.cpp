#include "examadmin/zip/ZipArchive.h"

#include <QBuffer>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>

ZipArchive::ZipArchive(const QByteArray& package) : m_package(package)
{
    QBuffer buffer(&m_package);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile())
        m_names << zip.getCurrentFileName();
    m_ok = zip.getZipError() == UNZ_OK;
    zip.close();
}

bool ZipArchive::read(const QString& name, QByteArray* plain, qint64 maxBytes) const
{
    if (!m_ok || !contains(name))
        return false;
    QByteArray package = m_package;
    QBuffer buffer(&package);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return false;
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info) || qint64(info.uncompressedSize) > maxBytes)
        return false;
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Never more than the limit, whatever the header claims.
    const QByteArray bytes = file.read(maxBytes + 1);
    file.close();
    if (file.getZipError() != UNZ_OK || bytes.size() > maxBytes ||
        quint64(bytes.size()) != info.uncompressedSize)
        return false;
    *plain = bytes;
    return true;
}

QByteArray ZipArchive::rewritten(const QHash<QString, QByteArray>& replaced) const
{
    if (!m_ok)
        return {};
    QByteArray package = m_package;
    QBuffer in(&package);
    QuaZip source(&in);
    QByteArray result;
    QBuffer out(&result);
    QuaZip target(&out);
    // Sizes in the local headers, as readers of OpenDocument files expect
    // of the first entry "mimetype".
    target.setDataDescriptorWritingEnabled(false);
    if (!source.open(QuaZip::mdUnzip) || !target.open(QuaZip::mdCreate))
        return {};
    bool whole = true;
    for (bool more = source.goToFirstFile(); more && whole; more = source.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!source.getCurrentFileInfo(&info))
            return {};
        QuaZipNewInfo entry(info.name);
        entry.dateTime = info.dateTime;
        entry.uncompressedSize = ulong(info.uncompressedSize);
        QuaZipFile written(&target);
        if (replaced.contains(info.name)) {
            // Stored: pictures gain nothing from compression.
            const QByteArray bytes = replaced.value(info.name);
            whole = written.open(QIODevice::WriteOnly, entry, nullptr, 0, 0, 0) &&
                    written.write(bytes) == bytes.size();
            written.close();
        } else {
            int method = 0;
            int level = 0;
            QuaZipFile original(&source);
            if (!original.open(QIODevice::ReadOnly, &method, &level, true))
                return {};
            const QByteArray raw = original.readAll();
            original.close();
            whole = written.open(QIODevice::WriteOnly, entry, nullptr, quint32(info.crc), method,
                                 level, true) &&
                    written.write(raw) == raw.size();
            written.close();
        }
        whole = whole && written.getZipError() == ZIP_OK;
    }
    source.close();
    target.close();
    return whole && target.getZipError() == ZIP_OK ? result : QByteArray();
}
