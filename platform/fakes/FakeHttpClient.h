#pragma once

#include "platform/services/HttpClient.h"

#include <QHash>
#include <QStringList>
#include <QUrl>

// Test double: records every request as "VERB url" and answers it from the event loop with the
// result set for its address, else with `unanswered` (no network).
class FakeHttpClient final : public HttpClient {
public:
    HttpCall *start(HttpRequest request, QObject *parent = nullptr) override;

    void answer(const QUrl &url, HttpResult result) { m_results.insert(url, std::move(result)); }
    const QStringList &requests() const { return m_requests; }

    HttpResult unanswered = HttpFailure{HttpFailure::Kind::noNetwork, HttpFailure::text(HttpFailure::Kind::noNetwork)};

private:
    QHash<QUrl, HttpResult> m_results;
    QStringList m_requests;
};
