// The release notes of an offered version, HTML from the feed, as the update window shows them.
#include "FuzzSupport.h"

#include "shell/update/UpdateController.h"

QUILLMAR_FUZZ_SETUP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Q_UNUSED(UpdateController::plainNotes(FuzzSupport::text(data, size)));
    return 0;
}
