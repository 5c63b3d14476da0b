#include "platform/fakes/FakeLanguageModel.h"

#include "platform/core/MainThread.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <deque>

namespace {

struct Reply {
    bool ok = true;
    QString text;
};

} // namespace

struct FakeLanguageModel::State {
    Availability availability = Availability::available;
    QString modelName = QStringLiteral("Testmodell");
    QString refusal;
    int refreshes = 0;
    std::deque<Reply> replies;
    QStringList transcript;
    QStringList instructions;
    QStringList prompts;
    QList<GenerationOptions> options;
};

namespace {

QString describe(const GenerationOptions &options)
{
    QStringList parts;
    if (options.temperature)
        parts << QStringLiteral("temperature=%1").arg(*options.temperature);
    if (options.maximumResponseTokens)
        parts << QStringLiteral("maximumResponseTokens=%1").arg(*options.maximumResponseTokens);
    return parts.join(QStringLiteral(", "));
}

class FakeSession final : public LanguageModelSession {
public:
    // The state is shared so that a session may outlive the model in a test without dangling.
    explicit FakeSession(std::shared_ptr<FakeLanguageModel::State> state) : m_state(std::move(state)) {}

    void prewarm() override { m_state->transcript << QStringLiteral("prewarm"); }

    QCoro::Task<QString> respond(QString prompt, GenerationOptions options) override
    {
        const std::shared_ptr<FakeLanguageModel::State> state = m_state;
        state->transcript << QStringLiteral("respond(%1)").arg(describe(options));
        state->prompts << prompt;
        state->options << options;
        // A real model never answers inside the call.
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        co_await turn;
        if (state->replies.empty())
            throw LanguageModelError(QStringLiteral("Keine Antwort vorbereitet."));
        const Reply reply = state->replies.front();
        state->replies.pop_front();
        if (!reply.ok)
            throw LanguageModelError(reply.text);
        co_return reply.text;
    }

private:
    std::shared_ptr<FakeLanguageModel::State> m_state;
};

} // namespace

FakeLanguageModel::FakeLanguageModel() : m_state(std::make_shared<State>()) {}
FakeLanguageModel::~FakeLanguageModel() = default;

LanguageModel::Availability FakeLanguageModel::availability() const
{
    return m_state->availability;
}

QString FakeLanguageModel::modelName() const
{
    return m_state->modelName;
}

QString FakeLanguageModel::refusal() const
{
    return m_state->refusal;
}

void FakeLanguageModel::setRefusal(const QString &refusal)
{
    m_state->refusal = refusal;
}

void FakeLanguageModel::refreshAvailability()
{
    ++m_state->refreshes;
    MainThread::post(m_lifetime.token().guarded([this] { probed.fire(); }));
}

int FakeLanguageModel::refreshCount() const
{
    return m_state->refreshes;
}

void FakeLanguageModel::setModelName(const QString &name)
{
    m_state->modelName = name;
}

std::unique_ptr<LanguageModelSession> FakeLanguageModel::makeSession(const QString &instructions)
{
    m_state->transcript << QStringLiteral("makeSession");
    m_state->instructions << instructions;
    return std::make_unique<FakeSession>(m_state);
}

void FakeLanguageModel::setAvailability(Availability availability)
{
    m_state->availability = availability;
}

void FakeLanguageModel::queueAnswer(const QString &text)
{
    m_state->replies.push_back({true, text});
}

void FakeLanguageModel::queueFailure(const QString &description)
{
    m_state->replies.push_back({false, description});
}

QStringList FakeLanguageModel::transcript() const
{
    return m_state->transcript;
}

QStringList FakeLanguageModel::instructions() const
{
    return m_state->instructions;
}

QStringList FakeLanguageModel::prompts() const
{
    return m_state->prompts;
}

QList<GenerationOptions> FakeLanguageModel::options() const
{
    return m_state->options;
}
