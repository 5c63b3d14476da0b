#include "platform/linux/http/HttpClientLinux.h"

#include "platform/linux/http/HttpExchange.h"

HttpCall *HttpClientLinux::start(HttpRequest request, QObject *parent)
{
    return new HttpExchange(std::move(request), parent, m_tls);
}
