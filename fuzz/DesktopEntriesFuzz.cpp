// A desktop entry in an application folder, as another program may have written it: the folder
// reader, the window-class match and the terminal decision.
#include "FuzzSupport.h"

#include "platform/core/DesktopEntries.h"

#include <QFile>

QUILLMAR_FUZZ_SETUP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString folder = FuzzSupport::sandbox() + QStringLiteral("/entries");
    static const bool made = QDir().mkpath(folder);
    Q_UNUSED(made);
    QFile file(folder + QStringLiteral("/org.example.Fuzz.desktop"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(FuzzSupport::bytes(data, size));
    file.close();
    const QList<DesktopEntries::Entry> entries = DesktopEntries::readFolders({folder}, QStringLiteral("de_DE"));
    for (const DesktopEntries::Entry &entry : entries) {
        const auto found = DesktopEntries::match(entries, entry.startupWMClass, entry.startupWMClass);
        Q_UNUSED(DesktopEntries::isTerminal(found, {entry.id, entry.name}));
    }
    Q_UNUSED(DesktopEntries::match(entries, QStringLiteral("Fuzz"), QStringLiteral("fuzz")));
    return 0;
}
