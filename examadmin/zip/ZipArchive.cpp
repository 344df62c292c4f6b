/*
 * Reads, rewrites and builds zip packages held in memory, using libzip. An operation wraps its
 * bytes with sourceOver, opens an archive on them with openOn and ends it with zip_discard or
 * closedContents, so no archive stays open between calls. Reading and rewriting start from
 * m_package, which stays unchanged, and require m_ok, which the constructor sets once the package
 * is opened and its names are listed. Failures come back as false or as an empty array.
 */
#include "examadmin/zip/ZipArchive.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Gives up one reference; libzip frees the source when the last one is gone.
struct SourceFree
{
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

// A source over the bytes, kept after the archive on it closes (so that
// what a close wrote can be read back).
Source sourceOver(const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    Source source(
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error));
    zip_error_fini(&error);
    // An open archive uses up one reference when it ends, and this second one belongs to the
    // unique_ptr. The source does not own the bytes, so the caller's array must outlive it.
    if (source)
        zip_source_keep(source.get());
    return source;
}

zip_t* openOn(zip_source_t* source, int flags)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(source, flags, &error);
    zip_error_fini(&error);
    return archive;
}

// What the source holds now; empty when it cannot be read.
QByteArray contentsOf(zip_source_t* source)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The tests run from left to right, so the source is opened only once its size is known.
    if (zip_source_stat(source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        zip_source_open(source) != 0)
        return {};
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t got = zip_source_read(source, bytes.data(), stat.size);
    zip_source_close(source);
    return got == zip_int64_t(stat.size) ? bytes : QByteArray();
}

// Adds or replaces an entry with these bytes, which the archive copies.
bool put(zip_t* archive, const QString& name, const QByteArray& bytes, bool store,
         zip_int64_t replacing = -1)
{
    // The archive reads the bytes when it closes: it gets a copy of its own.
    void* copy = std::malloc(size_t(qMax<qsizetype>(bytes.size(), 1)));
    // At least one byte is requested, since malloc(0) may return null and an empty entry would
    // then look like a lack of memory.
    if (!copy)
        return false;
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    // The last argument hands the copy to the source, which releases it with free(); that is why
    // it comes from malloc.
    zip_source_t* data = zip_source_buffer(archive, copy, zip_uint64_t(bytes.size()), 1);
    if (!data) {
        std::free(copy);
        return false;
    }
    const QByteArray utf8 = name.toUtf8();
    zip_int64_t index = replacing;
    if (replacing >= 0) {
        // Success passes data to the archive; after a failure it still belongs to this function
        // and must be freed here.
        if (zip_file_replace(archive, zip_uint64_t(replacing), data, ZIP_FL_ENC_UTF_8) != 0) {
            zip_source_free(data);
            return false;
        }
    } else {
        // No overwrite flag is given, so a name already in the archive is refused.
        index = zip_file_add(archive, utf8.constData(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            return false;
        }
    }
    return zip_set_file_compression(archive, zip_uint64_t(index),
                                    store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0;
}

// Writes the archive out over its source; the bytes, or nothing when that
// fails.
QByteArray closedContents(zip_t* archive, zip_source_t* source)
{
    // A failed close leaves the archive open, so it still has to be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return {};
    }
    return contentsOf(source);
}

} // namespace

ZipArchive::ZipArchive(const QByteArray& package) : m_package(package)
{
    const Source source = sourceOver(m_package);
    // The stricter consistency check is made here once; read and rewritten rely on m_ok and open
    // without it.
    zip_t* archive = source ? openOn(source.get(), ZIP_RDONLY | ZIP_CHECKCONS) : nullptr;
    if (!archive)
        return;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        m_names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
    zip_discard(archive);
    m_ok = true;
}

bool ZipArchive::read(const QString& name, QByteArray* plain, qint64 maxBytes) const
{
    if (!m_ok || !contains(name))
        return false;
    const Source source = sourceOver(m_package);
    zip_t* archive = source ? openOn(source.get(), ZIP_RDONLY) : nullptr;
    if (!archive)
        return false;
    const QByteArray utf8 = name.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    bool whole = false;
    QByteArray bytes;
    // An entry of exactly maxBytes is still accepted.
    if (zip_stat(archive, utf8.constData(), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
        qint64(stat.size) <= maxBytes) {
        if (zip_file_t* file = zip_fopen(archive, utf8.constData(), 0)) {
            // Never more than the limit, whatever the header claims; reading
            // on to the end checks the entry's checksum.
            bytes.resize(qsizetype(stat.size) + 1);
            // With a stated size of 10 the buffer holds 11: a matching entry yields 10 bytes and
            // then 0, while a longer one fills the eleventh byte and got differs from the size.
            qint64 got = 0;
            zip_int64_t n = 0;
            while ((n = zip_fread(file, bytes.data() + got, zip_uint64_t(bytes.size() - got))) > 0)
                got += n;
            whole = n == 0 && got == qint64(stat.size);
            zip_fclose(file);
            bytes.resize(qsizetype(got));
        }
    }
    zip_discard(archive);
    // The caller's array is left untouched unless the whole entry was read.
    if (whole)
        *plain = bytes;
    return whole;
}

QByteArray ZipArchive::rewritten(const QHash<QString, QByteArray>& replaced) const
{
    if (!m_ok)
        return {};
    const Source source = sourceOver(m_package);
    zip_t* archive = source ? openOn(source.get(), 0) : nullptr;
    if (!archive)
        return {};
    for (auto it = replaced.cbegin(); it != replaced.cend(); ++it) {
        // Only existing entries can be replaced; one unknown name abandons the whole rewrite.
        const zip_int64_t index = zip_name_locate(archive, it.key().toUtf8().constData(), 0);
        // Stored: pictures gain nothing from compression.
        if (index < 0 || !put(archive, it.key(), it.value(), true, index)) {
            zip_discard(archive);
            return {};
        }
    }
    return closedContents(archive, source.get());
}

QByteArray ZipArchive::make(const QList<QPair<QString, QByteArray>>& entries,
                            const QStringList& stored)
{
    const Source source = sourceOver(QByteArray());
    // Zero bytes are not a valid archive, so ZIP_TRUNCATE is needed to start an empty one.
    zip_t* archive = source ? openOn(source.get(), ZIP_TRUNCATE) : nullptr;
    if (!archive)
        return {};
    // Entries are appended in list order; names in stored stay uncompressed and the others are
    // deflated.
    for (const auto& [name, bytes] : entries)
        if (!put(archive, name, bytes, stored.contains(name))) {
            zip_discard(archive);
            return {};
        }
    return closedContents(archive, source.get());
}
