#include "platform/fakes/FakeNotifications.h"

void FakeNotifications::requestAuthorization(AuthorizationHandler done)
{
    transcript << QStringLiteral("requestAuthorization");
    if (!authorizationError.isEmpty())
        done(false, authorizationError);
    else
        done(grant, QString());
}

void FakeNotifications::post(const QString &title, const QString &body, FailureHandler failed)
{
    transcript << QStringLiteral("post(") + title + QStringLiteral(" | ") + body + QLatin1Char(')');
    posted.append({title, body});
    if (!postError.isEmpty())
        failed(postError);
}
