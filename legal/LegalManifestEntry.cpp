#include "legal/LegalManifestEntry.h"

#include "legal/LegalLaw.h"

QList<SectionRange> LegalManifestEntry::ranges() const
{
    QList<SectionRange> result;
    for (const QList<qint64> &pair : priorityRanges) {
        if (pair.size() == 2 && pair[1] >= pair[0])
            result.append(SectionRange{pair[0], pair[1]});
    }
    return result;
}

std::optional<QDateTime> LegalManifestEntry::buildDate() const
{
    return LegalLaw::parseBuildStamp(builddate);
}
