#pragma once

#include "common/db/Settings.h"

#include <QByteArray>
#include <QString>

// Files that come in from outside (a photo, a picture, a sound, a table to
// import, RTF) are taken only up to a size the
// installation sets in 系统设置. A larger one is refused with a message
// before it is read whole: the size on disk is looked at first, and a file
// whose size the disk does not tell (a pipe, a device) is read no further
// than the limit.
namespace IncomingFile {

enum class Kind {
    Picture, // a student's photo, a library picture, a picture put into a question
    Sound,   // a question's sound
    Table,   // a CSV or Excel file of an import
    Rtf,     // an RTF document pasted into a question
};

// The setting that holds the kind's limit, in MB.
Settings::Key settingOf(Kind kind);

// The kind's limit in bytes, read from the settings. A setting that is not
// a whole number above zero, or settings that cannot be read, give the
// default.
qint64 limit(Kind kind);

// A size as the messages show it: "10 MB", "60.5 MB".
QString sizeText(qint64 bytes);

// Why data of `size` bytes is not taken ("有 60.5 MB，超过了图片的上限 10 MB
// （……）"); empty when it is within the kind's limit.
QString tooLarge(qint64 size, Kind kind);

struct Contents
{
    QByteArray bytes;
    // Empty when the file was read whole into bytes; otherwise the message
    // for the user, naming the file.
    QString problem;
    // The same without the file's name, for a list of files: "文件不存在",
    // the system's reason, or what tooLarge says.
    QString reason;
};

// Whether the file at path can be taken in: it exists, can be opened and its
// size on disk is within the limit. Reads nothing of the file; bytes stay
// empty.
Contents check(const QString& path, Kind kind);

// The file's bytes, when it exists, can be read and is within the limit.
// Never reads more than the limit and one byte.
Contents read(const QString& path, Kind kind);

} // namespace IncomingFile
