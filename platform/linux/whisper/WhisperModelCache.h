#pragma once

#include "platform/core/NoteSink.h"
#include "platform/core/Problem.h"
#include "platform/linux/whisper/WhisperModelFile.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <condition_variable>

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct whisper_context;
struct whisper_state;

// A model loaded once, and the decoding states lent out on it. A dictation takes two: one for its
// finals, one for its previews, whose shorter encoder context would slow the next full-window
// decode on a shared state. Both are kept between dictations and lent again: a state made and
// freed in every dictation, each time on another thread, left its memory with the allocator
// (45–50 MB more resident memory per dictation). A dictation abandoned in mid-decode keeps its
// state until whisper.cpp returns at its next abort check, within milliseconds; the next dictation
// waits that long for it, and only when it does not come makes one of its own, freed again when
// both are back.
class WhisperModel : public std::enable_shared_from_this<WhisperModel> {
public:
    enum class Use { finals, previews };

    // One decoding state, handed back to its model when dropped.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease &&other) noexcept;
        Lease &operator=(Lease &&other) noexcept;
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease();

        whisper_state *state() const { return m_state; }
        explicit operator bool() const { return m_state != nullptr; }

    private:
        friend class WhisperModel;
        Lease(std::shared_ptr<WhisperModel> model, whisper_state *state, Use use);
        std::shared_ptr<WhisperModel> m_model;
        whisper_state *m_state = nullptr;
        Use m_use = Use::finals;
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
    // The states made so far and not freed, for the tests.
    std::size_t stateCount() const;

    // The kept state for a use, once an abandoned decode has let go of it (at most `wait`); else
    // one made now. Empty when whisper.cpp could not make one.
    Lease lease(Use use, std::chrono::milliseconds wait = std::chrono::milliseconds(500));

private:
    struct ContextDeleter {
        void operator()(whisper_context *context) const;
    };
    struct StateDeleter {
        void operator()(whisper_state *state) const;
    };
    using OwnedState = std::unique_ptr<whisper_state, StateDeleter>;

    void giveBack(whisper_state *state, Use use);

    QString m_name;
    QString m_error;
    std::unique_ptr<whisper_context, ContextDeleter> m_context;
    mutable std::mutex m_lock;
    std::condition_variable m_returned;
    // The kept state of each use, when it is not lent out.
    std::map<Use, OwnedState> m_idle;
    // How many states of each use exist (idle or lent).
    std::map<Use, int> m_made;
    std::vector<OwnedState> m_lent;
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
