// The corpus file "LegalCorpus.deflate" in the corpus folder, and the JSON document inside it.
#include "FuzzSupport.h"

#include "legal/LegalCorpusFile.h"
#include "legal/LegalCorpusFormat.h"
#include "platform/core/Error.h"

QUILLMAR_FUZZ_SETUP

namespace {

void decode(QByteArrayView json)
{
    try {
        const LegalCorpusFile corpus = LegalCorpusFile::decode(json);
        // What decodes must encode and decode to the same.
        if (LegalCorpusFile::decode(corpus.encode()) != corpus)
            __builtin_trap();
    } catch (const QuillmarError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    if (const std::optional<QByteArray> json = LegalCorpusFormat::inflate(input))
        decode(*json);
    decode(input);
    return 0;
}
