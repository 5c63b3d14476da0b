#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

// One streaming decoder as the recognition worker drives it: open an utterance, feed 16 kHz mono
// samples, ask whether the last samples were speech, close the utterance. Closing costs time in
// proportion to the utterance, which is why the worker closes one at every pause. Used on the
// worker thread only.
class UtteranceDecoder {
public:
    virtual ~UtteranceDecoder() = default;

    virtual void startUtterance() = 0;
    virtual void process(const std::int16_t *samples, std::size_t count) = 0;
    // Whether the samples fed last belong to speech (the decoder's voice-activity detection).
    virtual bool inSpeech() const = 0;
    // The best text of the open utterance so far.
    virtual QString hypothesis() = 0;
    // Closes the utterance and returns its final text.
    virtual QString endUtterance() = 0;
    // How many of the hints the decoder cannot recognize (a word missing from its dictionary).
    virtual int unknownHints(const QStringList &hints) = 0;
};

// Where a recognition task gets its decoder from and returns it to (decoders are slow to load).
// Both are called on the worker thread; `take` returns none when no decoder can be made.
struct UtteranceDecoderSource {
    std::function<std::unique_ptr<UtteranceDecoder>()> take;
    std::function<void(std::unique_ptr<UtteranceDecoder>)> give;
};
