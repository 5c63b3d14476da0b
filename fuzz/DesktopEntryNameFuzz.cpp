// The name the profiles list shows for an application id: the entry found in the user's
// application folder, read through the same limit, and the parser on the text itself.
#include "FuzzSupport.h"

#include "settings/DesktopEntryName.h"

QUILLMAR_FUZZ_SETUP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // XDG_DATA_HOME is the sandbox's: the entry is the first one found for the id.
    if (!FuzzSupport::writeFile(QStringLiteral("data/applications/org.example.Fuzz.desktop"), data, size))
        return 0;
    Q_UNUSED(DesktopEntryName::of(QStringLiteral("org.example.Fuzz")));
    Q_UNUSED(DesktopEntryName::parse(FuzzSupport::text(data, size), QStringLiteral("de_DE")));
    return 0;
}
