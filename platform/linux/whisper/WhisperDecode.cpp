#include "platform/linux/whisper/WhisperDecode.h"

#include "whisper.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// whisper.cpp gives nothing for less than a second of audio; shorter utterances are padded.
constexpr std::size_t kMinimumDecodeSamples = WhisperDecode::sampleRate + WhisperDecode::sampleRate / 10;
// Tokens a decode may always use, beyond the per-second allowance.
constexpr int kBaseTokens = 8;
// Tokens of the prompt left free for the decoder's own text context.
constexpr int kPromptReserve = 8;
// Encoder positions per second of audio (a 30 s window has 1500).
constexpr int kPositionsPerSecond = 50;

bool abortDecode(void *data)
{
    return static_cast<const WhisperDecode::AbortWhen *>(data)->now();
}

} // namespace

int WhisperDecode::audioContextFor(std::size_t samples, int modelContext)
{
    const std::size_t seconds = (samples + sampleRate - 1) / sampleRate + 1;
    return int(std::min<std::size_t>(seconds * kPositionsPerSecond, std::size_t(std::max(modelContext, 1))));
}

whisper_full_params WhisperDecode::parameters(whisper_context *context, std::size_t samples, const QByteArray &language,
                                              const QByteArray &prompt, const Settings &settings, const AbortWhen &abort)
{
    const double duration = double(samples) / sampleRate;
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = settings.threads;
    params.language = language.constData();
    params.detect_language = false;
    params.translate = false;
    params.no_context = true;
    params.single_segment = true;
    params.no_timestamps = true;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_special = false;
    params.print_timestamps = false;
    params.suppress_blank = true;
    params.max_tokens = maxTokens(duration, settings);
    if (!settings.temperatureFallback)
        params.temperature_inc = 0.0f;
    params.greedy.best_of = settings.fallbackCandidates;
    if (abort.isPreview)
        params.audio_ctx = audioContextFor(std::max(samples, kMinimumDecodeSamples), whisper_model_n_audio_ctx(context));
    params.initial_prompt = prompt.isEmpty() ? nullptr : prompt.constData();
    params.abort_callback = abortDecode;
    params.abort_callback_user_data = const_cast<AbortWhen *>(&abort);
    // Also asked after every node of a graph (our patch to whisper.cpp), and before each encoder pass.
    params.encoder_begin_callback = [](whisper_context *, whisper_state *, void *data) { return !abortDecode(data); };
    params.encoder_begin_callback_user_data = const_cast<AbortWhen *>(&abort);
    return params;
}

int WhisperDecode::maxTokens(double seconds, const Settings &settings)
{
    return kBaseTokens + int(std::ceil(seconds * settings.maxTokensPerSecond));
}

QString WhisperDecode::text(whisper_context *context, whisper_state *state, std::vector<float> samples,
                            const QString &language, const QByteArray &prompt, const Settings &settings, AbortWhen abort)
{
    const QByteArray languageName = language.toLatin1();
    const whisper_full_params params = parameters(context, samples.size(), languageName, prompt, settings, abort);
    if (samples.size() < kMinimumDecodeSamples)
        samples.resize(kMinimumDecodeSamples, 0.0f);

    if (abort.now())
        return {};
    try {
        if (whisper_full_with_state(context, state, params, samples.data(), int(samples.size())) != 0 || abort.now())
            return {};
    } catch (const std::exception &) {
        // whisper.cpp looks tokens up by text and throws when a vocabulary lacks one: such a
        // model recognizes nothing, and the dictation ends with what it has.
        return {};
    }
    QString text;
    const int segments = whisper_full_n_segments_from_state(state);
    for (int i = 0; i < segments; ++i)
        text += QString::fromUtf8(whisper_full_get_segment_text_from_state(state, i));
    return text;
}

WhisperDecode::Prompt WhisperDecode::prompt(whisper_context *context, const QStringList &hints)
{
    const int limit = whisper_n_text_ctx(context) / 2 - kPromptReserve;
    std::vector<whisper_token> tokens(std::size_t(std::max(limit, 1)) + 1);
    Prompt prompt;
    for (const QString &hint : hints) {
        const QByteArray candidate = prompt.text.isEmpty() ? hint.toUtf8() : prompt.text + ", " + hint.toUtf8();
        const int count = whisper_tokenize(context, candidate.constData(), tokens.data(), int(tokens.size()));
        if (count < 0 || count > limit)
            break;
        prompt.text = candidate;
        ++prompt.hintsUsed;
    }
    return prompt;
}
