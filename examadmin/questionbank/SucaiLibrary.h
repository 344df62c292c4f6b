#pragma once

#include "common/db/Recordset.h"

#include <QString>

// The material library: files, above all pictures, kept by category with a
// description in the table sucai, from which teachers build questions.
namespace SucaiLibrary {

// The search of the browser: each ticked filter keeps the items whose column
// contains the typed text.
struct Filter
{
    bool byCategory = false;
    QString category;
    bool byDescription = false;
    QString description;

    bool isEmpty() const { return !byCategory && !byDescription; }
};

// The items the filter keeps, by category and description. The filter must
// not be empty.
RecordsetPtr search(const Filter& filter);

// The stored file type: the text after the first "." of the file's own name
// ("map.jpg" gives "jpg", "scan.2024.png" gives "2024.png", "README" gives "").
QString pictureType(const QString& path);

// The description a batch gives an item: the file's name without its
// extension ("river.bmp" gives "river", "photo.jpeg" gives "photo").
QString batchDescription(const QString& fileName);

// The outcome of storing one file. An empty reason means it was stored.
struct StoreResult
{
    bool stored = false;
    // why it was not: "文件为空", "不是图片", that it is larger than the
    // pictures' limit, or why it could not be read
    QString reason;
};

// Writes a new item holding the file's bytes (in picture and in forcache).
// Files that are empty, unreadable, larger than the pictures' limit or not
// pictures are not stored. Each item is appended through an empty set of its
// own, so a batch of large pictures never holds more than one of them in
// memory.
StoreResult store(const QString& path, const QString& category, const QString& description);

} // namespace SucaiLibrary
