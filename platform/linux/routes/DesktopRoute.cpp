#include "platform/linux/routes/DesktopRoute.h"

namespace DesktopRoutesText {

QString chosen(const QString &need, const QString &route, const QStringList &refusals)
{
    const QString head = need + QStringLiteral(": ");
    if (refusals.isEmpty())
        return head + route;
    const QString reasons = refusals.join(QStringLiteral("; "));
    if (route.endsWith(QLatin1Char(')')))
        return head + route.chopped(1) + QStringLiteral("; ") + reasons + QLatin1Char(')');
    return head + route + QStringLiteral(" (") + reasons + QLatin1Char(')');
}

QString reason(const QString &why, const QStringList &refusals)
{
    if (refusals.isEmpty())
        return why;
    return why + QStringLiteral(" (") + refusals.join(QStringLiteral("; ")) + QLatin1Char(')');
}

QString none(const QString &need, const QString &noneWord, const QString &why, const QStringList &refusals)
{
    return need + QStringLiteral(": ") + noneWord + QStringLiteral(" – ") + reason(why, refusals);
}

} // namespace DesktopRoutesText
