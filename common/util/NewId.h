#pragma once

#include <QDateTime>
#include <QString>

// Row identifiers: 18 decimal digits, the time to the second ("yyyyMMddHHmmss")
// followed by a number from 0001 to 9000.
//
// Two identifiers drawn in the same second share their first 14 digits, so the
// number alone keeps them apart. NewId never hands out the same identifier
// twice in one process; across processes, an insert whose id is taken already
// draws a fresh one (see Recordset::Update).
//
// Where an IdSource is set (the connection to a database server shared by
// a room of machines), ids come from the ranges it holds alone; otherwise the
// number is drawn at random.
QString NewId();

class IdSource
{
public:
    virtual ~IdSource() = default;
    // The next id of a range this process holds alone, or an empty text
    // when none can be had (the id is then drawn at random).
    virtual QString nextId() = 0;
    // A row of that id was found written already: the range it came from
    // was someone's before, and is left for a fresh one.
    virtual void taken(const QString& id) = 0;
};

// The process's source of ids; nullptr for none. The source stays the
// caller's and must be unset before it goes.
void setIdSource(IdSource* source);

// Tells the process's source that an id it gave out was found taken.
void idWasTaken(const QString& id);

// The identifier for a given time and random part; NewId() uses it.
QString formatId(const QDateTime& time, int randomPart);

// True when the text was handed out by NewId() in this process. Only such ids
// are replaced when an insert collides: a typed identifier (a student number)
// is never changed behind the user's back.
bool isIssuedId(const QString& id);

// The random part of an id for tests and the uniqueness checks: 1..9000.
int randomPartOf(const QString& id);
