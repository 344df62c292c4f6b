/*
 * Hashes and checks passwords through libsodium, with both directions working on the same
 * normalised bytes. The stored text carries its own salt and cost settings, so checking needs
 * nothing besides it and the password.
 */
#include "common/util/PasswordHash.h"

#include <sodium.h>

namespace {

QByteArray normalised(const QString& password)
{
    return password.trimmed().toLower().toUtf8();
}

bool sodiumReady()
{
    // sodium_init() returns 1 when the library was already initialised, so only a negative result
    // is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

namespace PasswordHash {

QString hash(const QString& password)
{
    if (!sodiumReady())
        return {};
    const QByteArray plain = normalised(password);
    char out[crypto_pwhash_STRBYTES];
    // Each call draws a new salt, so equal passwords give different texts; compare with verify(),
    // not by equality.
    if (crypto_pwhash_str(out, plain.constData(), quint64(plain.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored)
{
    // Strictly less, because the constant counts the terminating zero.
    return stored.startsWith(QLatin1String("$argon2id$")) &&
           stored.size() < int(crypto_pwhash_STRBYTES);
}

bool verify(const QString& password, const QString& stored)
{
    if (!sodiumReady() || !isHash(stored))
        return false;
    const QByteArray plain = normalised(password);
    const QByteArray hashed = stored.toLatin1();
    return crypto_pwhash_str_verify(hashed.constData(), plain.constData(), quint64(plain.size())) ==
           0;
}

} // namespace PasswordHash
