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

// One state asked for. Its fields below the promise are the model's, under its lock.
struct WhisperModel::Lease::Ask {
    Use use = Use::final;
    std::shared_ptr<const std::atomic<bool>> cancelled;
    std::promise<whisper_state *> made;
    whisper_state *state = nullptr;
    bool settled = false;
    bool givenBack = false;

    bool wanted() const { return !givenBack && !(cancelled && *cancelled); }
};

WhisperModel::Lease::Lease(std::shared_ptr<WhisperModel> model, std::shared_ptr<Ask> ask)
    : m_model(std::move(model)), m_ask(std::move(ask)), m_made(m_ask->made.get_future().share())
{
}

WhisperModel::Lease::Lease(Lease &&other) noexcept
    : m_model(std::move(other.m_model)), m_ask(std::move(other.m_ask)), m_made(std::move(other.m_made))
{
}

WhisperModel::Lease &WhisperModel::Lease::operator=(Lease &&other) noexcept
{
    if (this != &other) {
        giveBack();
        m_model = std::move(other.m_model);
        m_ask = std::move(other.m_ask);
        m_made = std::move(other.m_made);
    }
    return *this;
}

WhisperModel::Lease::~Lease()
{
    giveBack();
}

whisper_state *WhisperModel::Lease::state()
{
    return m_made.valid() ? m_made.get() : nullptr;
}

bool WhisperModel::Lease::isMade() const
{
    return !m_made.valid() || m_made.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void WhisperModel::Lease::giveBack()
{
    if (!m_model)
        return;
    m_model->giveBack(m_ask);
    m_ask.reset();
    m_made = {};
    // The model may go with this, on this thread: its thread frees the state before it ends.
    m_model.reset();
}

WhisperModel::WhisperModel(QString name) : m_name(std::move(name)) {}

WhisperModel::~WhisperModel()
{
    stopStates();
    m_context.reset();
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
    } catch (const std::exception &) {
        // whisper.cpp throws where its containers cannot grow (a file it cannot hold).
        model->m_context.reset();
    }
    bool stateMade = false;
    if (model->m_context) {
        model->m_thread = std::thread([raw = model.get()] { raw->runStates(); });
        // One made and freed now, so that a state whisper.cpp cannot make shows at the load, not
        // in a dictation.
        stateMade = model->lease().state() != nullptr;
    }
    if (!stateMade) {
        model->stopStates();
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

WhisperModel::Lease WhisperModel::lease(Use use, std::shared_ptr<const std::atomic<bool>> cancelled)
{
    if (!m_context)
        return {};
    auto ask = std::make_shared<Ask>();
    ask->use = use;
    ask->cancelled = std::move(cancelled);
    Lease lease(shared_from_this(), ask);
    {
        std::lock_guard guard(m_lock);
        m_asked.push_back(std::move(ask));
    }
    m_posted.notify_one();
    return lease;
}

void WhisperModel::giveBack(const std::shared_ptr<Ask> &ask)
{
    {
        std::lock_guard guard(m_lock);
        ask->givenBack = true;
        // One not made yet is dropped by the thread when its turn comes; one being made is
        // queued here by the thread once it is.
        if (ask->settled && ask->state)
            m_givenBack.push_back(ask);
    }
    m_posted.notify_one();
}

std::size_t WhisperModel::stateCount() const
{
    std::lock_guard guard(m_lock);
    return m_stateCount;
}

std::size_t WhisperModel::mostStates() const
{
    std::lock_guard guard(m_lock);
    return m_mostStates;
}

std::size_t WhisperModel::statesMade() const
{
    std::lock_guard guard(m_lock);
    return m_statesMade;
}

std::size_t WhisperModel::stateThreads() const
{
    std::lock_guard guard(m_lock);
    return m_stateThreads.size();
}

whisper_state *WhisperModel::makeState()
{
    whisper_state *state = nullptr;
    try {
        state = whisper_init_state(m_context.get());
    } catch (const std::exception &) {
        state = nullptr;
    }
    std::lock_guard guard(m_lock);
    m_stateThreads.insert(std::this_thread::get_id());
    if (state) {
        ++m_stateCount;
        ++m_statesMade;
        m_mostStates = std::max(m_mostStates, m_stateCount);
    }
    return state;
}

void WhisperModel::freeState(whisper_state *state)
{
    whisper_free_state(state);
    std::lock_guard guard(m_lock);
    m_stateThreads.insert(std::this_thread::get_id());
    --m_stateCount;
}

std::shared_ptr<WhisperModel::Ask> WhisperModel::nextAsk()
{
    for (auto it = m_asked.begin(); it != m_asked.end(); ++it) {
        const std::shared_ptr<Ask> &ask = *it;
        if (ask->wanted() && m_alive[ask->use] > 0)
            continue;
        std::shared_ptr<Ask> taken = ask;
        m_asked.erase(it);
        return taken;
    }
    return nullptr;
}

void WhisperModel::runStates()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        if (!m_givenBack.empty()) {
            const std::shared_ptr<Ask> ask = std::move(m_givenBack.front());
            m_givenBack.pop_front();
            guard.unlock();
            freeState(ask->state);
            guard.lock();
            --m_alive[ask->use];
            m_trimOwed = true;
            continue;
        }
        // A dictation's two states are given back one after the other: the memory goes back once
        // for both, before anything new is made. The freed buffers would stay with the allocator
        // otherwise.
        if (m_trimOwed) {
            m_trimOwed = false;
            guard.unlock();
            malloc_trim(0);
            guard.lock();
            continue;
        }
        if (const std::shared_ptr<Ask> ask = nextAsk()) {
            whisper_state *state = nullptr;
            if (ask->wanted()) {
                ++m_alive[ask->use];
                guard.unlock();
                state = makeState();
                guard.lock();
                if (!state)
                    --m_alive[ask->use];
            }
            ask->state = state;
            ask->settled = true;
            // Given back while it was made.
            if (state && ask->givenBack)
                m_givenBack.push_back(ask);
            ask->made.set_value(state);
            continue;
        }
        if (m_stopping) {
            // No lease is left to wait for one.
            for (const std::shared_ptr<Ask> &ask : m_asked) {
                ask->settled = true;
                ask->made.set_value(nullptr);
            }
            m_asked.clear();
            return;
        }
        m_posted.wait(guard);
    }
}

void WhisperModel::stopStates()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_posted.notify_one();
    m_thread.join();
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
