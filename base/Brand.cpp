#include "base/Brand.h"

namespace Brand {

const QUrl &marrowURL()
{
    static const QUrl url(QStringLiteral("https://marrowgate.de"));
    return url;
}

QString version()
{
    return QStringLiteral(QUILLMAR_VERSION);
}

} // namespace Brand
