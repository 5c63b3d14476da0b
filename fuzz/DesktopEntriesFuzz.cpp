// A desktop entry in an application folder, as another program may have written it: the folder
// reader, the window-class match and the terminal decision.
#include "FuzzSupport.h"

#include "platform/core/DesktopEntries.h"

QUILLMAR_FUZZ_SETUP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!FuzzSupport::writeFile(QStringLiteral("entries/org.example.Fuzz.desktop"), data, size))
        return 0;
    const QList<DesktopEntries::Entry> entries =
        DesktopEntries::readFolders({FuzzSupport::sandbox() + QStringLiteral("/entries")}, QStringLiteral("de_DE"));
    for (const DesktopEntries::Entry &entry : entries) {
        const auto found = DesktopEntries::match(entries, entry.startupWMClass, entry.startupWMClass);
        Q_UNUSED(DesktopEntries::isTerminal(found, {entry.id, entry.name}));
    }
    Q_UNUSED(DesktopEntries::match(entries, QStringLiteral("Fuzz"), QStringLiteral("fuzz")));
    return 0;
}
