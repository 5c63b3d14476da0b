#pragma once

#include <QByteArray>
#include <QString>

// Ed25519 signatures of update archives (libsodium).
namespace UpdateSignatureSodium {

struct KeyPair {
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes
};

// Whether the library is usable at all; every other function fails without it.
bool available();
KeyPair generate();
QByteArray sign(const QByteArray &data, const QByteArray &secretKey);
// A signature or a key of the wrong size never verifies.
bool verify(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey);

} // namespace UpdateSignatureSodium
