#pragma once

#include "common/db/Recordset.h"

#include <QString>

// Long binary column values (RTF documents, sounds, pictures) between the
// current row of a record set and files.

// Writes the column's bytes into the file, replacing what it held. A column
// that is Null or shorter than 8 bytes writes nothing, leaves the file as it
// was, and gives false.
bool FieldToFile(Recordset& rs, const QString& column, const QString& path);

// Sets the column to exactly the file's bytes (the caller writes the row
// with Update). A missing or empty file shows the path followed by
// " 无 内 容 或 不 存 在 !" and leaves the column as it was.
void FileToField(Recordset& rs, const QString& column, const QString& path);
