#pragma once

#include <QString>

// Teacher passwords are stored as Argon2id hashes (libsodium). The login
// compares passwords blind to letter case and to surrounding blanks, so both
// functions work on the password trimmed and lower-cased.
namespace PasswordHash {

// The text to store in teacher.pw. Empty only if hashing itself failed
// (out of memory).
QString hash(const QString& password);

// True when the password matches a stored hash. A stored value that is not
// one of our hashes never matches.
bool verify(const QString& password, const QString& stored);

// True when the stored value has the form hash() writes.
bool isHash(const QString& stored);

} // namespace PasswordHash
