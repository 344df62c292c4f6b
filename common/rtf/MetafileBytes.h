#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

// A bounds-checked little-endian view over a slice of metafile bytes. Every
// read past the end yields 0 instead of touching memory outside the slice, so
// record parsers can read fields without checking each offset themselves;
// they check `has()` where a missing field changes the meaning of a record.
class MetafileBytes
{
public:
    MetafileBytes() = default;
    MetafileBytes(const char* data, qsizetype size) : m_data(data), m_size(size < 0 ? 0 : size) {}
    explicit MetafileBytes(const QByteArray& bytes) : MetafileBytes(bytes.constData(), bytes.size())
    {
    }

    qsizetype size() const { return m_size; }
    const char* data() const { return m_data; }

    // True when `count` bytes starting at `offset` lie inside the slice.
    bool has(qsizetype offset, qsizetype count) const
    {
        return offset >= 0 && count >= 0 && offset <= m_size && count <= m_size - offset;
    }

    quint8 u8(qsizetype offset) const { return has(offset, 1) ? quint8(m_data[offset]) : 0; }
    quint16 u16(qsizetype offset) const
    {
        return has(offset, 2) ? quint16(u8(offset) | (u8(offset + 1) << 8)) : 0;
    }
    qint16 i16(qsizetype offset) const { return qint16(u16(offset)); }
    quint32 u32(qsizetype offset) const
    {
        return has(offset, 4) ? quint32(u16(offset)) | (quint32(u16(offset + 2)) << 16) : 0;
    }
    qint32 i32(qsizetype offset) const { return qint32(u32(offset)); }
    float f32(qsizetype offset) const
    {
        const quint32 bits = u32(offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // The part of the slice from `offset` on, at most `count` bytes long
    // (clamped to what exists).
    MetafileBytes mid(qsizetype offset, qsizetype count = -1) const
    {
        if (offset < 0 || offset > m_size)
            return MetafileBytes();
        const qsizetype rest = m_size - offset;
        return MetafileBytes(m_data + offset, count < 0 || count > rest ? rest : count);
    }

    QByteArray toByteArray() const { return QByteArray(m_data, m_size); }

private:
    const char* m_data = nullptr;
    qsizetype m_size = 0;
};
