// The manifest "LegalManifest.json" in the corpus folder.
#include "FuzzSupport.h"

#include "legal/LegalManifest.h"
#include "platform/core/Error.h"

QUILLMAR_FUZZ_SETUP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        const LegalManifest manifest = LegalManifest::decode(FuzzSupport::bytes(data, size));
        for (const LegalManifestEntry &entry : manifest.laws)
            Q_UNUSED(entry.ranges());
        Q_UNUSED(manifest.encode());
    } catch (const QuillmarError &) {
    }
    return 0;
}
