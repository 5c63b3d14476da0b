#include "base/Brand.h"

namespace Brand {

const QUrl &marrowURL()
{
    static const QUrl url(QStringLiteral("https://marrowgate.de"));
    return url;
}

const QUrl &updateFeedURL()
{
    static const QUrl url(QStringLiteral("https://marrowgate.de/quillmar/updates/feed.xml"));
    return url;
}

QString version()
{
    return QStringLiteral(QUILLMAR_VERSION);
}

} // namespace Brand
