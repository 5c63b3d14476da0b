#pragma once

#include "platform/core/NoteSink.h"
#include "platform/linux/whisper/UtteranceCutter.h"
#include "platform/linux/whisper/WhisperDecode.h"
#include "platform/linux/whisper/WhisperModelCache.h"
#include "platform/linux/whisper/WhisperThreads.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class WhisperTranscriberModule;
struct WhisperSession;

// The thread of one dictation: cuts the audio into utterances at pauses, decodes every closed
// utterance into a final result and, while an utterance is open, its audio so far about once a
// second into a volatile one. One decode at a time, so a newer preview always starts from the
// newest audio and two decodes of one utterance never overlap.
class WhisperWorker {
public:
    struct Settings {
        // Threads 0: chosen before the first decode (WhisperThreads).
        WhisperDecode::Settings decode;
        std::chrono::milliseconds volatileInterval{1000};
        UtteranceCutter::Settings cutting;
    };
    // The next model to try for the session's language after one failed to load; none when no
    // other serves.
    using NextModel = std::function<std::optional<QString>()>;
    // One decode (WhisperDecode::text); the tests see through it what each decode is given.
    using Decode = std::function<QString(whisper_context *, whisper_state *, std::vector<float>, const QString &language,
                                         const QByteArray &prompt, const WhisperDecode::Settings &, WhisperDecode::AbortWhen)>;

    WhisperWorker(std::shared_ptr<WhisperSession> session, std::shared_ptr<WhisperModelCache> models, Settings settings,
                  NextModel nextModel, NoteSink note, Decode decode = WhisperDecode::text);

    // The thread's body; returns when the input has ended and is decoded, or when cancelled.
    void run();

private:
    // The session's model or, when the check or whisper.cpp refuses it, the next that serves;
    // else the German reason of the first refusal.
    std::variant<std::shared_ptr<WhisperModel>, QString> loadModel();
    void decodeFinal(std::vector<float> audio);
    // Decodes the open utterance as a preview when it is time; true when it did.
    bool decodePreview(std::size_t taken, bool inputEnded);
    void finishWith(std::function<void(WhisperTranscriberModule &)> last);
    // Drops the states: the model's thread frees them and gives the memory back.
    void release();
    void endCancelled();
    // Waits for the final's state until it is made or the dictation is cancelled.
    void awaitState();
    // Chooses the threads before the first decode, from the load since the dictation began.
    void chooseThreads();
    void note(const QString &line) const;

    std::shared_ptr<WhisperSession> m_session;
    std::shared_ptr<WhisperModelCache> m_models;
    Settings m_settings;
    NextModel m_nextModel;
    NoteSink m_note;
    Decode m_decode;

    std::shared_ptr<WhisperModel> m_model;
    WhisperModel::Lease m_state;
    // Without a state (whisper.cpp could not make it) the dictation has no previews.
    WhisperModel::Lease m_previewState;
    // The finals' alone: a preview is shown and thrown away, and a prompt of the hints makes its
    // first decoder pass a batch as long as the prompt, whose logits for every token made the
    // preview's state touch some 90 MB more (base, 216 tokens) and took 0.26–0.30 s at 8 threads.
    QByteArray m_prompt;
    UtteranceCutter m_cutter;
    int m_utterances = 0;
    std::size_t m_heard = 0;
    std::size_t m_decodedOpenLength = 0;
    std::chrono::steady_clock::time_point m_nextPreview;
    // The load since the dictation began, until the threads are chosen.
    std::optional<WhisperThreads::Load> m_load;
};
