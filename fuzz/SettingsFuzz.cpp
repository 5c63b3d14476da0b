// The settings file, as the user may have edited it: every setting, the statistics and the hint
// bookkeeping read from it.
#include "FuzzSupport.h"

#include "app/AppSettings.h"
#include "app/UsageStatistics.h"
#include "platform/core/SettingsDomainIni.h"
#include "platform/fakes/FakeClock.h"

#include <QFile>

QUILLMAR_FUZZ_SETUP

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = FuzzSupport::sandbox() + QStringLiteral("/fuzz.conf");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(FuzzSupport::bytes(data, size));
    }
    SettingsDomainIni domain(path);
    FakeClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::UTC));
    AppSettings settings(domain);
    UsageStatistics statistics(domain, clock);
    Q_UNUSED(settings.marrowHintIsDue(clock.now()));
    settings.recordMarrowHintDismissal();
    Q_UNUSED(settings.textBlocks());
    Q_UNUSED(settings.enhancementSettings());
    Q_UNUSED(statistics.averageWordsPerDictation());
    Q_UNUSED(UsageStatistics::describe(statistics.savedSeconds()));
    Q_UNUSED(UsageStatistics::describe(statistics.spokenSeconds()));
    statistics.record(QStringLiteral("zwei Worte"), 1.5);
    Q_UNUSED(statistics.averageWordsPerDictation());
    return 0;
}
