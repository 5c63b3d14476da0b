// The name the profiles list shows for an application id: the entry found in the user's
// application folder, read through the same limit, and the parser on the text itself.
#include "FuzzSupport.h"

#include "settings/DesktopEntryName.h"

#include <QFile>

QUILLMAR_FUZZ_SETUP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // XDG_DATA_HOME is the sandbox's: the entry is the first one found for the id.
    const QString folder = FuzzSupport::sandbox() + QStringLiteral("/data/applications");
    static const bool made = QDir().mkpath(folder);
    Q_UNUSED(made);
    QFile file(folder + QStringLiteral("/org.example.Fuzz.desktop"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(FuzzSupport::bytes(data, size));
    file.close();
    Q_UNUSED(DesktopEntryName::of(QStringLiteral("org.example.Fuzz")));
    Q_UNUSED(DesktopEntryName::parse(FuzzSupport::text(data, size), QStringLiteral("de_DE")));
    return 0;
}
