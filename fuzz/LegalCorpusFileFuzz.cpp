// The corpus file "LegalCorpus.deflate" in the corpus folder, and the JSON document inside it.
#include "FuzzSupport.h"

#include "legal/CompactCorpus.h"
#include "legal/LegalCorpusFile.h"
#include "legal/LegalCorpusFormat.h"
#include "platform/core/Error.h"

QUILLMAR_FUZZ_SETUP

namespace {

void decode(QByteArrayView json)
{
    std::optional<LegalCorpusFile> corpus;
    QString error;
    try {
        corpus = LegalCorpusFile::decode(json);
    } catch (const QuillmarError &failure) {
        error = failure.errorDescription();
    }
    // The compact store takes and refuses what the document reader does, with its message, and
    // holds the same laws.
    try {
        const CompactCorpus compact = CompactCorpus::decode(json);
        if (!corpus || compact.generated() != corpus->generated || compact.materialise() != corpus->laws)
            __builtin_trap();
    } catch (const QuillmarError &failure) {
        if (corpus || failure.errorDescription() != error)
            __builtin_trap();
    }
    // What decodes must encode and decode to the same.
    if (corpus && LegalCorpusFile::decode(corpus->encode()) != *corpus)
        __builtin_trap();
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
