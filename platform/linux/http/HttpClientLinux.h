#pragma once

#include "platform/services/HttpClient.h"

#include <QSslConfiguration>

// The program's HTTP client: every request is an HttpExchange over the program's own sockets.
class HttpClientLinux final : public HttpClient {
public:
    // `tls`: whom https trusts (the system's certificates; a test its own).
    explicit HttpClientLinux(QSslConfiguration tls = QSslConfiguration::defaultConfiguration()) : m_tls(std::move(tls)) {}

    HttpCall *start(HttpRequest request, QObject *parent = nullptr) override;

private:
    QSslConfiguration m_tls;
};
