// A downloaded law document.
#include "FuzzSupport.h"

#include "legal/LegalXMLParser.h"

QUILLMAR_FUZZ_SETUP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        const LegalXMLParser::Result result = LegalXMLParser::parse(FuzzSupport::bytes(data, size), {SectionRange{1, 100}});
        Q_UNUSED(result);
    } catch (const LegalXMLParser::ParseError &) {
    }
    return 0;
}
