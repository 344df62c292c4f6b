#pragma once

#include <QDateTime>
#include <QString>

// Row identifiers: 18 decimal digits, the time to the second ("yyyyMMddHHmmss")
// followed by a random number from 0001 to 9000.
//
// Two identifiers drawn in the same second share their first 14 digits, so the
// random part alone keeps them apart. NewId never hands out the same identifier
// twice in one process; across processes, an insert whose id is taken already
// draws a fresh one (see Recordset::Update).
QString NewId();

// The identifier for a given time and random part; NewId() uses it.
QString formatId(const QDateTime& time, int randomPart);

// True when the text was handed out by NewId() in this process. Only such ids
// are replaced when an insert collides: a typed identifier (a student number)
// is never changed behind the user's back.
bool isIssuedId(const QString& id);

// The random part of an id for tests and the uniqueness checks: 1..9000.
int randomPartOf(const QString& id);
