#pragma once

#include "common/db/Recordset.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariantHash>

// What the record editor does with a student's row, without its window:
// the photo rules, writing the fields and the photo, and keeping the list
// of native places.
namespace StudentPhoto {

// A file is taken as a picture when its lower-cased path contains one of
// the picture endings (.gif, .bmp, .jpg, .jpeg, .ico, .cur, .wmf, .emf).
bool isAcceptedName(const QString& path);

// The photo's type as stored: the text after the first "." of the file's
// name ("a.JPG" gives "JPG"); empty when the name has none.
QString typeOf(const QString& path);

// The picture the bytes hold, or a null image when they hold none.
QImage read(const QByteArray& bytes);

// A photo file's bytes, read once.
struct Loaded
{
    QByteArray bytes;
    QString problem; // empty: bytes hold a picture that can be shown
};

// The file's bytes when it holds a picture that can be shown; otherwise the
// message that says what is wrong with it. A file larger than the pictures'
// limit is refused before it is read.
Loaded load(const QString& path);

// Empty when the file holds a picture that can be shown; otherwise the
// message that says what is wrong with it.
QString problemWith(const QString& path);

} // namespace StudentPhoto

namespace StudentRecord {

struct SaveResult
{
    bool saved = false;
    // Shown to the user; empty when all went well. A photo that could not
    // be stored leaves the saved row with its previous photo.
    QString message;
};

// Writes the values (column -> value) into the set's current row, or into a
// new row when `asNew`, with the photo file when one was chosen, and adds a
// native place the jiguan list lacks. A student number that another row
// holds already is refused before anything is written; a write the
// database refuses is taken back. The set's row then is as it was.
SaveResult save(Recordset& students, bool asNew, const QVariantHash& values,
                const QString& photoFile);

// Adds the native place to the jiguan list unless a row of that name (the
// text trimmed) exists. The name is stored trimmed, so that the same place
// typed with blanks around it is found next time.
void addNativePlace(const QString& typed);

// True when a row of student other than the one read as `exceptId` holds
// the student number.
bool numberTaken(const QString& id, const QString& exceptId);

} // namespace StudentRecord
