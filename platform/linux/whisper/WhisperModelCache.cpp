#include "platform/linux/whisper/WhisperModelCache.h"

#include "platform/linux/whisper/WhisperBackend.h"
#include "platform/linux/whisper/WhisperModelFile.h"

#include "whisper.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <malloc.h>

#include <algorithm>
#include <exception>

namespace {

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

WhisperModel::Lease::Lease(std::shared_ptr<WhisperModel> model, whisper_state *state, Use use)
    : m_model(std::move(model)), m_state(state), m_use(use)
{
}

WhisperModel::Lease::Lease(Lease &&other) noexcept
    : m_model(std::move(other.m_model)), m_state(std::exchange(other.m_state, nullptr)), m_use(other.m_use)
{
}

WhisperModel::Lease &WhisperModel::Lease::operator=(Lease &&other) noexcept
{
    if (this != &other) {
        if (m_model && m_state)
            m_model->giveBack(m_state, m_use);
        m_model = std::move(other.m_model);
        m_state = std::exchange(other.m_state, nullptr);
        m_use = other.m_use;
    }
    return *this;
}

WhisperModel::Lease::~Lease()
{
    if (m_model && m_state)
        m_model->giveBack(m_state, m_use);
}

WhisperModel::WhisperModel(QString name) : m_name(std::move(name)) {}

// The states go before the context they were made on.
WhisperModel::~WhisperModel()
{
    m_idle.clear();
    m_lent.clear();
    malloc_trim(0);
}

std::shared_ptr<WhisperModel> WhisperModel::load(const QString &path, const WhisperModelCatalog &catalog, const NoteSink &note)
{
    auto model = std::make_shared<WhisperModel>(QFileInfo(path).fileName());
    const auto inspected = catalog.check(path);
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
        if (model->m_context) {
            model->m_idle[Use::finals].reset(whisper_init_state(model->m_context.get()));
            model->m_made[Use::finals] = model->m_idle[Use::finals] ? 1 : 0;
        }
    } catch (const std::exception &) {
        // whisper.cpp throws where its containers cannot grow (a file it cannot hold).
        model->m_idle.clear();
        model->m_context.reset();
    }
    if (!model->m_context || !model->m_idle[Use::finals]) {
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

std::size_t WhisperModel::stateCount() const
{
    std::lock_guard guard(m_lock);
    std::size_t count = 0;
    for (const auto &[use, made] : m_made)
        count += std::size_t(made);
    return count;
}

WhisperModel::Lease WhisperModel::lease(Use use, std::chrono::milliseconds wait)
{
    if (!m_context)
        return {};
    std::unique_lock guard(m_lock);
    // A kept state still lent to an abandoned decode comes back at its next abort check.
    if (!m_idle[use] && m_made[use] > 0)
        m_returned.wait_for(guard, wait, [&] { return m_idle[use] != nullptr; });
    OwnedState state = std::move(m_idle[use]);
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
        ++m_made[use];
    }
    whisper_state *raw = state.get();
    m_lent.push_back(std::move(state));
    return Lease(shared_from_this(), raw, use);
}

void WhisperModel::giveBack(whisper_state *state, Use use)
{
    OwnedState surplus;
    {
        std::lock_guard guard(m_lock);
        const auto found = std::find_if(m_lent.begin(), m_lent.end(), [state](const OwnedState &lent) { return lent.get() == state; });
        if (found == m_lent.end())
            return;
        OwnedState back = std::move(*found);
        m_lent.erase(found);
        if (!m_idle[use]) {
            m_idle[use] = std::move(back);
        } else {
            // One made beside a decode that let go too late.
            surplus = std::move(back);
            --m_made[use];
        }
    }
    m_returned.notify_all();
    if (surplus) {
        surplus.reset();
        // The allocator keeps freed pages of the thread that made the state otherwise.
        malloc_trim(0);
    }
}

WhisperModelCache::WhisperModelCache(NoteSink note, WhisperModelCatalog catalog)
    : m_note(std::move(note)), m_catalog(std::move(catalog))
{
}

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
    entry.load = std::async(std::launch::async, [path, catalog = m_catalog, note = m_note] { return WhisperModel::load(path, catalog, note); }).share();
    m_loads[path] = entry;
    return entry.load;
}

Problem WhisperModelCache::refusal(const QString &path) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_loads.find(path);
    if (found == m_loads.end() || !isReady(found->second.load) || !sameFile(found->second, path))
        return Problem::none();
    const std::shared_ptr<WhisperModel> model = found->second.load.get();
    if (model->isLoaded())
        return Problem::none();
    return Problem::because(model->error());
}
