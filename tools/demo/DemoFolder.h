#pragma once

#include <QString>

// The demo school of `examadmin --demo` and `examdesk --demo`: its database
// exam.mdb in a folder of its own, made from the description the programs
// carry the first time, and opened as it is every time after.
namespace DemoFolder {

// Makes folder/exam.mdb unless it is there, and prints which student may
// sit which paper. The message to show when the database could not be made,
// else empty.
QString prepare(const QString& folder);

// What to type into the exam client to try it, as made the first time.
QString tryItLine(const QString& folder);

} // namespace DemoFolder
