// A law portal download.
#include "FuzzSupport.h"

#include "legal/ZipReader.h"

QUILLMAR_FUZZ_SETUP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        const QByteArray document = ZipReader::firstFile(FuzzSupport::bytes(data, size), QStringLiteral(".xml"));
        if (document.size() > ZipReader::kMaxDocumentSize)
            __builtin_trap();
    } catch (const ZipReader::ZipError &) {
    }
    return 0;
}
