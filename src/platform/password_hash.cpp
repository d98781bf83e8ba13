/*
 * Turns passwords into argon2id strings with libsodium and checks a password against such a
 * string; both calls start the library first through ensureInit.
 */
#include "platform/password_hash.h"

#include "platform/vz_error.h"

#include <sodium.h>

namespace {
void ensureInit() {
    // The static runs sodium_init once per process, and the result is kept, so a failed start
    // throws on this and every later call.
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw VzError(QStringLiteral("libsodium could not start"));
}
} // namespace

namespace PasswordHash {

QString hash(const QString& password) {
    ensureInit();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw VzError(QStringLiteral("password hash: out of memory"));
    // The output is a NUL-terminated ASCII string, so the Latin-1 conversion keeps it whole.
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored) { return stored.startsWith(QLatin1String("$argon2id$")); }

bool verify(const QString& stored, const QString& password) {
    // A plain password or an empty string is refused here, before libsodium sees it.
    if (!isHash(stored)) return false;
    ensureInit();
    const QByteArray h = stored.toLatin1();
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

} // namespace PasswordHash
