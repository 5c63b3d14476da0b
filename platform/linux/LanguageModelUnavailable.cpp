#include "platform/linux/LanguageModelUnavailable.h"

namespace {

// Only reached by a caller that ignores the availability answer.
class UnavailableSession final : public LanguageModelSession {
public:
    void prewarm() override {}
    QCoro::Task<QString> respond(QString, GenerationOptions) override
    {
        throw LanguageModelError(QStringLiteral("Lokales Modell nicht verfügbar."));
        co_return QString();
    }
};

} // namespace

std::unique_ptr<LanguageModelSession> LanguageModelUnavailable::makeSession(const QString &)
{
    return std::make_unique<UnavailableSession>();
}
