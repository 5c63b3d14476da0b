// The signature check of an update archive: any key, signature and data are refused or accepted
// without a crash; a signature of ours verifies, and no other signature of the same data does.
#include "FuzzSupport.h"

#include "platform/linux/update/UpdateSignatureSodium.h"

#include <cstdlib>

namespace {

UpdateSignatureSodium::KeyPair *ours = nullptr;

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kSignatureSize = 64;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::setUp();
    if (UpdateSignatureSodium::available())
        ours = new UpdateSignatureSodium::KeyPair(UpdateSignatureSodium::generate());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!ours)
        return 0;
    const QByteArray input = FuzzSupport::bytes(data, size);
    // The first bytes as a key and a signature, the rest as the archive.
    const QByteArray key = input.left(kKeySize);
    const QByteArray signature = input.mid(kKeySize, kSignatureSize);
    const QByteArray archive = input.mid(kKeySize + kSignatureSize);
    Q_UNUSED(UpdateSignatureSodium::verify(archive, signature, key));
    Q_UNUSED(UpdateSignatureSodium::verify(archive, input, ours->publicKey));

    const QByteArray signed_ = UpdateSignatureSodium::sign(archive, ours->secretKey);
    if (!UpdateSignatureSodium::verify(archive, signed_, ours->publicKey))
        std::abort();
    if (signature.size() == qsizetype(kSignatureSize) && signature != signed_
        && UpdateSignatureSodium::verify(archive, signature, ours->publicKey))
        std::abort();
    return 0;
}
