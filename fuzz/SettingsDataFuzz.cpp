// The settings the store keeps as "data:" (base64 of JSON): the hot key, the app profiles and the
// text blocks, as a hand-edited or damaged settings file may hold them. The first byte picks the
// setting, the rest is the JSON; written as the store writes it, since mutating base64 rarely
// stays base64.
#include "FuzzSupport.h"

#include "app/AppSettings.h"
#include "platform/core/SettingsDomainIni.h"

#include <QFile>

QUILLMAR_FUZZ_SETUP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const QString keys[] = {QStringLiteral("hotkeyConfig"), QStringLiteral("appProfiles"), QStringLiteral("textBlocks")};
    const QString &key = keys[data[0] % std::size(keys)];
    const QString path = FuzzSupport::sandbox() + QStringLiteral("/data.conf");
    QFile::remove(path);
    {
        SettingsDomainIni writer(path);
        writer.setData(key, FuzzSupport::bytes(data + 1, size - 1));
        writer.sync();
    }
    SettingsDomainIni domain(path);
    AppSettings settings(domain);
    Q_UNUSED(settings.hotkey().displayName());
    Q_UNUSED(settings.appProfiles());
    Q_UNUSED(settings.textBlocks());
    // Written back as the store does after an edit, and read once more.
    settings.textBlocks = settings.textBlocks();
    settings.appProfiles = settings.appProfiles();
    settings.hotkey = settings.hotkey();
    AppSettings again(domain);
    Q_UNUSED(again.textBlocks());
    return 0;
}
