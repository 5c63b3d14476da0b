#include "platform/services/HttpClient.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

std::optional<QByteArray> HttpAnswer::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

QString HttpAnswer::statusReason(int status)
{
    return QStringLiteral("Der Server antwortet mit HTTP %1.").arg(status);
}

QList<HttpFailure::Kind> HttpFailure::allKinds()
{
    return {Kind::noNetwork, Kind::nameNotFound, Kind::connectionRefused, Kind::connectionClosed,
            Kind::timedOut,  Kind::tls,          Kind::malformed,         Kind::tooLarge,
            Kind::refused,   Kind::cancelled,    Kind::failed};
}

QString HttpFailure::text(Kind kind)
{
    switch (kind) {
    case Kind::noNetwork:
        return QStringLiteral("Keine Netzverbindung.");
    case Kind::nameNotFound:
        return QStringLiteral("Der Rechner wurde nicht gefunden – besteht eine Netzverbindung?");
    case Kind::connectionRefused:
        return QStringLiteral("Verbindung abgelehnt.");
    case Kind::connectionClosed:
        return QStringLiteral("Die Gegenseite hat die Verbindung geschlossen.");
    case Kind::timedOut:
        return QStringLiteral("Keine Antwort in der erwarteten Zeit.");
    case Kind::tls:
        return QStringLiteral("Die sichere Verbindung kam nicht zustande.");
    case Kind::malformed:
        return QStringLiteral("Die Antwort ist keine gültige HTTP-Antwort.");
    case Kind::tooLarge:
        return QStringLiteral("Die Antwort ist zu groß.");
    case Kind::refused:
        return QStringLiteral("Die Anfrage wurde abgelehnt.");
    case Kind::cancelled:
        return QStringLiteral("Die Anfrage wurde abgebrochen.");
    case Kind::failed:
        break;
    }
    return QStringLiteral("Die Verbindung ist gescheitert.");
}

QCoro::Task<HttpResult> HttpClient::run(HttpRequest request, QObject *owner)
{
    const QPointer<HttpCall> call = start(std::move(request), owner);
    // finished is always queued, so nothing can come before the await below listens.
    auto ending = qCoro(call.data(), &HttpCall::finished);
    std::optional<HttpResult> result = co_await std::move(ending);
    if (call)
        call->deleteLater();
    if (!result)
        co_return HttpFailure{HttpFailure::Kind::cancelled, HttpFailure::text(HttpFailure::Kind::cancelled)};
    co_return std::move(*result);
}

void HttpClient::cancelAll(QObject *owner)
{
    for (HttpCall *call : owner->findChildren<HttpCall *>(Qt::FindDirectChildrenOnly))
        call->cancel();
}
