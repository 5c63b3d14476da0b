// The history index "Verlauf.json", as the user may have edited it.
#include "FuzzSupport.h"

#include "app/DictationHistory.h"
#include "platform/fakes/FakeClock.h"

#include <QFile>

QUILLMAR_FUZZ_SETUP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString folder = FuzzSupport::sandbox() + QStringLiteral("/Verlauf");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    {
        QFile index(folder + QStringLiteral("/Verlauf.json"));
        if (!index.open(QIODevice::WriteOnly))
            return 0;
        index.write(FuzzSupport::bytes(data, size));
    }
    FakeClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::UTC));
    DictationHistory history(folder, clock);
    Q_UNUSED(history.totalWords());
    for (const DictationEntry &entry : history.entries())
        Q_UNUSED(entry.preview());
    Q_UNUSED(history.search(QStringLiteral("a")));
    history.setRetentionDays(30);
    return 0;
}
