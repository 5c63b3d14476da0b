// The energy detector that cuts the analyzer's audio into utterances.

#include "platform/linux/whisper/UtteranceCutter.h"

#include "WhisperTestSupport.h"

#include <gtest/gtest.h>

using namespace WhisperTest;

namespace {

// Feeds the audio in blocks of the given size and counts what closes, and whether one is open.
struct Cut {
    std::vector<std::size_t> closedLengths;
    std::size_t openLength = 0;
};

Cut cut(const std::vector<float> &audio, std::size_t block, UtteranceCutter::Settings settings = {})
{
    UtteranceCutter cutter(settings);
    Cut result;
    for (std::size_t at = 0; at < audio.size(); at += block) {
        const std::size_t n = std::min(block, audio.size() - at);
        for (const auto &closed : cutter.push(std::span<const float>(audio.data() + at, n)))
            result.closedLengths.push_back(closed.size());
    }
    result.openLength = cutter.finish().size();
    return result;
}

} // namespace

TEST(UtteranceCutterTest, PausesCloseUtterancesWhateverTheBlockSize)
{
    struct Case {
        const char *name;
        std::vector<float> audio;
        std::size_t closed;
        bool openAtEnd;
    };
    std::vector<float> trailing = utterances({1.0, 2.0});
    append(trailing, voiced(1.5));
    std::vector<float> shortGaps = pause(0.3);
    for (int i = 0; i < 3; ++i) {
        // Shorter than the closing pause: one utterance.
        append(shortGaps, voiced(0.8));
        append(shortGaps, pause(0.3));
    }
    const Case cases[] = {
        {"silence only", pause(5.0), 0, false},
        {"three utterances", utterances({1.0, 2.0, 0.5}), 3, false},
        {"the last still open at the end", trailing, 2, true},
        {"gaps shorter than the closing pause", shortGaps, 0, true},
        // A click is no utterance: speech must last a few frames.
        {"a click", [] { auto a = pause(1.0); a[8000] = 0.9f; append(a, pause(1.0)); return a; }(), 0, false},
    };
    for (const Case &c : cases) {
        for (std::size_t block : {std::size_t(160), std::size_t(1600), std::size_t(4099)}) {
            SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block));
            const Cut result = cut(c.audio, block);
            EXPECT_EQ(result.closedLengths.size(), c.closed);
            EXPECT_EQ(result.openLength > 0, c.openAtEnd);
        }
    }
}

TEST(UtteranceCutterTest, AnUtteranceKeepsItsOnsetAndStopsAtTheCap)
{
    UtteranceCutter::Settings settings;
    const Cut one = cut(utterances({2.0}), 320, settings);
    ASSERT_EQ(one.closedLengths.size(), 1u);
    // The whole voiced stretch, plus the pre-roll before it and the closing pause after it.
    EXPECT_GE(one.closedLengths[0], std::size_t(2.0 * kSampleRate));
    EXPECT_LE(one.closedLengths[0], std::size_t((2.0 + settings.preRollSeconds + settings.closingPauseSeconds + 0.1) * kSampleRate));

    // Speech without a pause is cut at the cap, and nothing is lost across the cut.
    settings.maxUtteranceSeconds = 5.0;
    const Cut capped = cut(voiced(12.0), 1600, settings);
    ASSERT_EQ(capped.closedLengths.size(), 2u);
    for (std::size_t length : capped.closedLengths)
        EXPECT_LE(length, std::size_t(5.0 * kSampleRate) + 320);
    EXPECT_GT(capped.openLength, 0u);
    std::size_t total = capped.openLength;
    for (std::size_t length : capped.closedLengths)
        total += length;
    EXPECT_GE(total, std::size_t(12.0 * kSampleRate) - 3 * 320);
}

TEST(UtteranceCutterTest, ALongUtteranceClosesAtTheNextBreath)
{
    // Sentences with breaths shorter than the closing pause: short ones stay together, a long
    // run closes at the first breath past the long-utterance length, well before the cap.
    UtteranceCutter::Settings settings;
    std::vector<float> audio = pause(0.3);
    for (int i = 0; i < 8; ++i) {
        append(audio, voiced(2.5));
        append(audio, pause(0.35));
    }
    const Cut result = cut(audio, 800, settings);
    ASSERT_FALSE(result.closedLengths.empty());
    for (std::size_t length : result.closedLengths) {
        EXPECT_GE(length, std::size_t(settings.longUtteranceSeconds * kSampleRate));
        EXPECT_LE(length, std::size_t((settings.longUtteranceSeconds + 3.0) * kSampleRate));
    }
}

TEST(UtteranceCutterTest, ASteadyHumDoesNotHoldAnUtteranceOpen)
{
    // A hum well above the fixed minimum: the thresholds follow the floor, so speech over it still
    // opens an utterance and the pauses (back at the hum's level) still close it.
    const auto hum = [](double seconds) {
        std::vector<float> out(std::size_t(seconds * kSampleRate));
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = float(0.03 * std::sin(2 * M_PI * 120 * double(i) / kSampleRate));
        return out;
    };
    std::vector<float> audio = hum(8.0);
    for (int i = 0; i < 2; ++i) {
        std::vector<float> speech = voiced(1.5);
        const std::vector<float> under = hum(1.5);
        for (std::size_t k = 0; k < speech.size(); ++k)
            speech[k] += under[k];
        append(audio, speech);
        append(audio, hum(1.5));
    }
    const Cut result = cut(audio, 800);
    ASSERT_GE(result.closedLengths.size(), 2u);
    for (std::size_t k = result.closedLengths.size() - 2; k < result.closedLengths.size(); ++k) {
        EXPECT_GE(result.closedLengths[k], std::size_t(1.5 * kSampleRate));
        EXPECT_LE(result.closedLengths[k], std::size_t(3.0 * kSampleRate));
    }
    EXPECT_EQ(result.openLength, 0u);
}
