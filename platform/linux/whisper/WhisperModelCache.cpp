#include "platform/linux/whisper/WhisperModelCache.h"

#include "platform/linux/whisper/WhisperBackend.h"
#include "platform/linux/whisper/WhisperModelFile.h"

#include "whisper.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

// The finals' state stays made between dictations; the previews' is made at a dictation's first
// preview and freed at its end, so that an idle program holds one state, as before.
constexpr std::size_t kIdleStates = 1;

QString seconds(double value)
{
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The one place the context's parameters are chosen.
whisper_context_params contextParameters()
{
    whisper_context_params params = whisper_context_default_params();
    WhisperBackend::applyContextParams(params);
    return params;
}

bool isReady(const WhisperModelCache::Load &load)
{
    return load.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

void WhisperModel::ContextDeleter::operator()(whisper_context *context) const
{
    whisper_free(context);
}

void WhisperModel::StateDeleter::operator()(whisper_state *state) const
{
    whisper_free_state(state);
}

WhisperModel::Lease::Lease(std::shared_ptr<WhisperModel> model, whisper_state *state)
    : m_model(std::move(model)), m_state(state)
{
}

WhisperModel::Lease::Lease(Lease &&other) noexcept
    : m_model(std::move(other.m_model)), m_state(std::exchange(other.m_state, nullptr))
{
}

WhisperModel::Lease &WhisperModel::Lease::operator=(Lease &&other) noexcept
{
    if (this != &other) {
        if (m_model && m_state)
            m_model->giveBack(m_state);
        m_model = std::move(other.m_model);
        m_state = std::exchange(other.m_state, nullptr);
    }
    return *this;
}

WhisperModel::Lease::~Lease()
{
    if (m_model && m_state)
        m_model->giveBack(m_state);
}

WhisperModel::WhisperModel(QString name) : m_name(std::move(name)) {}

// The states go before the context they were made on.
WhisperModel::~WhisperModel()
{
    m_idle.clear();
    m_lent.clear();
}

std::shared_ptr<WhisperModel> WhisperModel::load(const QString &path, const NoteSink &note)
{
    auto model = std::make_shared<WhisperModel>(QFileInfo(path).fileName());
    const auto inspected = WhisperModelFile::inspect(path);
    if (const QString *error = std::get_if<QString>(&inspected)) {
        model->m_error = *error;
        return model;
    }
    const QString refused = QStringLiteral("Das Whisper-Modell „%1“ ließ sich nicht laden (falsches Format oder falsche Größe).")
                                .arg(model->m_name);
    QElapsedTimer timer;
    timer.start();
    try {
        model->m_context.reset(
            whisper_init_from_file_with_params_no_state(QFile::encodeName(path).constData(), contextParameters()));
        // Made now, so that a state whisper.cpp cannot allocate shows at the load, not in a dictation.
        if (model->m_context)
            model->m_idle.emplace_back(whisper_init_state(model->m_context.get()));
    } catch (const std::exception &) {
        // whisper.cpp throws where its containers cannot grow (a file it cannot hold).
        model->m_idle.clear();
        model->m_context.reset();
    }
    if (!model->m_context || model->m_idle.empty() || !model->m_idle.front()) {
        model->m_idle.clear();
        model->m_context.reset();
        model->m_error = refused;
        // Also when no dictation asks for it yet (the load at start): the log says why.
        if (note)
            note(refused);
        return model;
    }
    if (note)
        note(QStringLiteral("Whisper-Modell %1 geladen (%2 s).").arg(model->m_name, seconds(timer.elapsed() / 1000.0)));
    return model;
}

WhisperModel::Lease WhisperModel::lease()
{
    if (!m_context)
        return {};
    std::unique_lock guard(m_lock);
    OwnedState state;
    if (!m_idle.empty()) {
        state = std::move(m_idle.back());
        m_idle.pop_back();
    }
    if (!state) {
        guard.unlock();
        try {
            state.reset(whisper_init_state(m_context.get()));
        } catch (const std::exception &) {
            state.reset();
        }
        if (!state)
            return {};
        guard.lock();
    }
    whisper_state *raw = state.get();
    m_lent.push_back(std::move(state));
    return Lease(shared_from_this(), raw);
}

void WhisperModel::giveBack(whisper_state *state)
{
    std::lock_guard guard(m_lock);
    for (auto it = m_lent.begin(); it != m_lent.end(); ++it) {
        if (it->get() != state)
            continue;
        OwnedState back = std::move(*it);
        m_lent.erase(it);
        // More (from an overlap with an abandoned dictation) go.
        if (m_idle.size() < kIdleStates)
            m_idle.push_back(std::move(back));
        return;
    }
}

WhisperModelCache::WhisperModelCache(NoteSink note) : m_note(std::move(note)) {}

bool WhisperModelCache::sameFile(const Entry &entry, const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.size() == entry.size && info.lastModified() == entry.modified;
}

WhisperModelCache::Load WhisperModelCache::load(const QString &path)
{
    std::lock_guard guard(m_lock);
    auto found = m_loads.find(path);
    if (found != m_loads.end()) {
        const Entry &entry = found->second;
        const bool failed = isReady(entry.load) && !entry.load.get()->isLoaded();
        if (!failed || sameFile(entry, path))
            return entry.load;
    }
    const QFileInfo info(path);
    Entry entry;
    entry.size = info.size();
    entry.modified = info.lastModified();
    entry.load = std::async(std::launch::async, [path, note = m_note] { return WhisperModel::load(path, note); }).share();
    m_loads[path] = entry;
    return entry.load;
}

std::optional<QString> WhisperModelCache::refusal(const QString &path) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_loads.find(path);
    if (found == m_loads.end() || !isReady(found->second.load) || !sameFile(found->second, path))
        return std::nullopt;
    const std::shared_ptr<WhisperModel> model = found->second.load.get();
    if (model->isLoaded())
        return std::nullopt;
    return model->error();
}
