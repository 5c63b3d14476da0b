#pragma once

#include "platform/core/NoteSink.h"

#include <QDateTime>
#include <QString>

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct whisper_context;
struct whisper_state;

// A model loaded once, and the decoding states lent out on it. Each dictation decodes on a state
// of its own: one abandoned in mid-decode keeps its state until whisper.cpp returns, and the next
// dictation never waits for it. A dictation takes two: one for its finals, one for its previews,
// whose shorter encoder context would slow the next full-window decode on a shared state. One idle
// state is kept, so that normally no dictation waits for making its finals' one.
class WhisperModel : public std::enable_shared_from_this<WhisperModel> {
public:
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
        Lease(std::shared_ptr<WhisperModel> model, whisper_state *state);
        std::shared_ptr<WhisperModel> m_model;
        whisper_state *m_state = nullptr;
    };

    explicit WhisperModel(QString name);
    ~WhisperModel();
    WhisperModel(const WhisperModel &) = delete;
    WhisperModel &operator=(const WhisperModel &) = delete;

    // Reads the file (checked through first); on failure error() says why in German.
    static std::shared_ptr<WhisperModel> load(const QString &path, const NoteSink &note);

    const QString &name() const { return m_name; }
    const QString &error() const { return m_error; }
    bool isLoaded() const { return m_context != nullptr; }
    whisper_context *context() const { return m_context.get(); }

    // A state for one dictation; empty when whisper.cpp could not make one.
    Lease lease();

private:
    struct ContextDeleter {
        void operator()(whisper_context *context) const;
    };
    struct StateDeleter {
        void operator()(whisper_state *state) const;
    };
    using OwnedState = std::unique_ptr<whisper_state, StateDeleter>;

    void giveBack(whisper_state *state);

    QString m_name;
    QString m_error;
    std::unique_ptr<whisper_context, ContextDeleter> m_context;
    std::mutex m_lock;
    std::vector<OwnedState> m_idle;
    // States lent out, freed when they come back and another is already idle.
    std::vector<OwnedState> m_lent;
};

// The models of one service, each loaded once on a background thread and kept.
class WhisperModelCache {
public:
    using Load = std::shared_future<std::shared_ptr<WhisperModel>>;

    explicit WhisperModelCache(NoteSink note);

    // Starts loading a file, or gives the load under way or done. A file whisper.cpp refused is
    // read again only once it has changed on the disk (the user may have replaced it).
    Load load(const QString &path);

    // Why whisper.cpp refused the file as it lies on the disk now; none when it did not, or has
    // not been asked yet.
    std::optional<QString> refusal(const QString &path) const;

private:
    struct Entry {
        Load load;
        qint64 size = -1;
        QDateTime modified;
    };
    static bool sameFile(const Entry &entry, const QString &path);

    NoteSink m_note;
    mutable std::mutex m_lock;
    std::map<QString, Entry> m_loads;
};
