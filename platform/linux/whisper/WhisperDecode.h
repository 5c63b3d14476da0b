#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <vector>

struct whisper_context;
struct whisper_state;
struct whisper_full_params;

// One call of whisper.cpp on a stretch of audio, and the prompt the hints become.
namespace WhisperDecode {

constexpr int sampleRate = 16000;

struct Settings {
    int threads = 1;
    // Candidates per temperature when whisper retries an unsure decode (greedy.best_of).
    int fallbackCandidates = 2;
    // The decoder stops after this many tokens per second of audio (plus a few).
    double maxTokensPerSecond = 10.0;
    // whisper's retries at higher temperatures when a decode looks unsure.
    bool temperatureFallback = true;
};

// When a decode gives up: a cancelled one at once; a preview also when the key is released,
// since then only the final text counts. Asked by whisper.cpp after every node of its graphs (our
// patch to it), so a decode lets go within milliseconds, in an encoder pass too.
struct AbortWhen {
    const std::atomic<bool> *cancelled = nullptr;
    const std::atomic<bool> *finalizing = nullptr;
    bool isPreview = false;

    bool now() const { return *cancelled || (isPreview && *finalizing); }
};

// The encoder context of a preview: its audio and a second more, in whisper's 50 positions per
// second, at most the model's window. Finals keep the whole window (0): a shorter context makes a
// real model stop early or repeat on some audio, which generated weights cannot show here.
int audioContextFor(std::size_t samples, int modelContext);

// whisper's parameters for a decode of so many samples, as text() decodes; `language`, `prompt`
// and `abort` must outlive the decode. For the benchmarks, which decode beside the program.
whisper_full_params parameters(whisper_context *context, std::size_t samples, const QByteArray &language,
                               const QByteArray &prompt, const Settings &settings, const AbortWhen &abort);
// The decoder's token limit for so many seconds of audio.
int maxTokens(double seconds, const Settings &settings);

// The text of one stretch of audio; empty when whisper gave none or the decode was abandoned.
QString text(whisper_context *context, whisper_state *state, std::vector<float> samples, const QString &language,
             const QByteArray &prompt, const Settings &settings, AbortWhen abort);

// The hints joined into whisper's initial prompt, cut at a whole hint to what the prompt takes.
struct Prompt {
    QByteArray text;
    int hintsUsed = 0;
};
Prompt prompt(whisper_context *context, const QStringList &hints);

} // namespace WhisperDecode
