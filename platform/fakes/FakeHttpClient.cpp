#include "platform/fakes/FakeHttpClient.h"

#include <QMetaObject>

namespace {

// Ends with its result at the next turn of the event loop, as a real request never ends sooner.
class FakeHttpCall final : public HttpCall {
public:
    FakeHttpCall(HttpResult result, QObject *parent) : HttpCall(parent)
    {
        QMetaObject::invokeMethod(this, [this, result = std::move(result)] { finish(result, false); }, Qt::QueuedConnection);
    }

    void cancel() override
    {
        if (m_done)
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                finish(HttpFailure{HttpFailure::Kind::cancelled, HttpFailure::text(HttpFailure::Kind::cancelled)}, true);
            },
            Qt::QueuedConnection);
        m_cancelled = true;
    }
    void release() override
    {
        m_done = true;
        deleteLater();
    }
    bool isFinished() const override { return m_done; }

private:
    // After a cancel only the cancel's own ending comes.
    void finish(const HttpResult &result, bool cancelling)
    {
        if (m_done || (m_cancelled && !cancelling))
            return;
        m_done = true;
        emit finished(result);
    }

    bool m_done = false;
    bool m_cancelled = false;
};

} // namespace

HttpCall *FakeHttpClient::start(HttpRequest request, QObject *parent)
{
    m_requests << QString::fromLatin1(request.verb) + QLatin1Char(' ') + request.url.toString();
    return new FakeHttpCall(m_results.value(request.url, unanswered), parent);
}
