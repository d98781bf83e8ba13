#pragma once
// Password hashes of the user table: argon2id strings made by libsodium.
#include <QString>

namespace PasswordHash {
QString hash(const QString& password);                       // throws VzError when out of memory
bool verify(const QString& stored, const QString& password); // false for anything but a matching hash
bool isHash(const QString& stored);                          // an argon2id string, not a plain password
}
