#pragma once

#include "platform/core/NoteSink.h"
#include "platform/core/Problem.h"
#include "platform/linux/whisper/WhisperModelFile.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

struct whisper_context;
struct whisper_state;

// A model loaded once, and the decoding states of its dictations. A dictation asks for two at its
// start, one for its finals and one for its previews (whose shorter encoder context would slow the
// next full-window decode on a shared state); they are made on the model's own thread while the
// user speaks, freed there when the dictation drops them, and the memory goes back to the system
// (malloc_trim). One long-lived thread, because the allocator keeps a pool per thread: states made
// and freed on every dictation's own thread left their memory in that thread's pool (45–50 MB more
// resident memory per dictation); and not kept, because two kept states held 140 MB resident
// between dictations (base). At most one state of each use is alive: a state is made once the one
// of its use before it has been freed, and the thread frees before it makes. So dictations
// cancelled faster than states are made do not pile them up (20 cancels in a row held 3.26 GB with
// small), a state asked for by a dictation that is cancelled or gone by then is never made, and a
// dictation abandoned in mid-decode holds the next one's states back only until whisper.cpp
// returns at its next abort check, within milliseconds.
class WhisperModel : public std::enable_shared_from_this<WhisperModel> {
public:
    // What a state serves; one of each may be alive at a time.
    enum class Use { final, preview };

    // A decoding state asked of the model's thread, freed there when dropped.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease &&other) noexcept;
        Lease &operator=(Lease &&other) noexcept;
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease();

        // Waits until the model's thread has made it; null when whisper.cpp could not make one or
        // the dictation was cancelled before its turn.
        whisper_state *state();
        // Whether state() would return at once.
        bool isMade() const;
        explicit operator bool() const { return m_model != nullptr; }

    private:
        friend class WhisperModel;
        struct Ask;
        Lease(std::shared_ptr<WhisperModel> model, std::shared_ptr<Ask> ask);
        void giveBack();
        std::shared_ptr<WhisperModel> m_model;
        std::shared_ptr<Ask> m_ask;
        std::shared_future<whisper_state *> m_made;
    };

    explicit WhisperModel(QString name);
    ~WhisperModel();
    WhisperModel(const WhisperModel &) = delete;
    WhisperModel &operator=(const WhisperModel &) = delete;

    // Reads the file (checked through first, by the catalog); on failure error() says why in German.
    static std::shared_ptr<WhisperModel> load(const QString &path, const WhisperModelCatalog &catalog, const NoteSink &note);

    const QString &name() const { return m_name; }
    const QString &error() const { return m_error; }
    bool isLoaded() const { return m_context != nullptr; }
    whisper_context *context() const { return m_context.get(); }

    // A state for one dictation, made on the model's thread once the state of this use before it
    // is freed; returns at once. Never made when `cancelled` is set by then, or when the lease is
    // dropped first. Empty when the model is not loaded.
    Lease lease(Use use = Use::final, std::shared_ptr<const std::atomic<bool>> cancelled = {});

    // For the tests: the states made so far and not freed, the most that were alive at once, how
    // many were made in all, and on how many threads states were made or freed.
    std::size_t stateCount() const;
    std::size_t mostStates() const;
    std::size_t statesMade() const;
    std::size_t stateThreads() const;

private:
    struct ContextDeleter {
        void operator()(whisper_context *context) const;
    };

    using Ask = Lease::Ask;
    void giveBack(const std::shared_ptr<Ask> &ask);
    // On the model's thread.
    whisper_state *makeState();
    void freeState(whisper_state *state);
    void runStates();
    // The first ask that can be settled now, taken out of the queue; under m_lock.
    std::shared_ptr<Ask> nextAsk();
    // Frees what was given back, settles what was asked and ends the thread.
    void stopStates();

    QString m_name;
    QString m_error;
    std::unique_ptr<whisper_context, ContextDeleter> m_context;

    mutable std::mutex m_lock;
    std::condition_variable m_posted;
    // Asked for and not yet made, in the order asked.
    std::deque<std::shared_ptr<Ask>> m_asked;
    // Given back and still to free: freed before anything is made.
    std::deque<std::shared_ptr<Ask>> m_givenBack;
    // Per use: a state alive or being made.
    std::map<Use, std::size_t> m_alive;
    bool m_stopping = false;
    bool m_trimOwed = false;
    std::size_t m_stateCount = 0;
    std::size_t m_mostStates = 0;
    std::size_t m_statesMade = 0;
    std::set<std::thread::id> m_stateThreads;
    // Started once the context is loaded; ended before the context goes.
    std::thread m_thread;
};

// The models of one service, each loaded once on a background thread and kept.
class WhisperModelCache {
public:
    using Load = std::shared_future<std::shared_ptr<WhisperModel>>;

    // The catalog checks each file before it is loaded (a copy, sharing what it knows).
    WhisperModelCache(NoteSink note, WhisperModelCatalog catalog);

    // Starts loading a file, or gives the load under way or done. A file whisper.cpp refused is
    // read again only once it has changed on the disk (the user may have replaced it).
    Load load(const QString &path);

    // Why whisper.cpp refused the file as it lies on the disk now; none when it did not, or has
    // not been asked yet.
    Problem refusal(const QString &path) const;

private:
    struct Entry {
        Load load;
        qint64 size = -1;
        QDateTime modified;
    };
    static bool sameFile(const Entry &entry, const QString &path);

    NoteSink m_note;
    WhisperModelCatalog m_catalog;
    mutable std::mutex m_lock;
    std::map<QString, Entry> m_loads;
};
