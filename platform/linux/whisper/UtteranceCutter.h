#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <utility>
#include <vector>

// Cuts 16 kHz mono audio into utterances at pauses with an energy detector of two thresholds
// (hysteresis): speech begins when a few frames in a row are loud, and an utterance closes after a
// pause of frames below the lower threshold, or when it reaches the length cap. The thresholds
// follow the room's noise floor, so a humming fan does not hold an utterance open.
class UtteranceCutter {
public:
    struct Settings {
        int sampleRate = 16000;
        // Frame of the level measurement.
        double frameSeconds = 0.02;
        // Root-mean-square level (of full scale 1.0) below which nothing counts as speech.
        float minimumSpeechLevel = 0.008f;
        // Speech must be this many times above the noise floor.
        float aboveNoiseFloor = 3.0f;
        // Loud frames in a row before an utterance opens.
        int openingFrames = 3;
        double closingPauseSeconds = 0.6;
        // Audio kept in front of an utterance, so its first sound is not cut off.
        double preRollSeconds = 0.25;
        // Past this length a shorter pause (a breath between sentences) closes the utterance, so
        // what is left to decode after the key's release stays short.
        double longUtteranceSeconds = 10.0;
        double shortPauseSeconds = 0.25;
        // whisper.cpp reads at most 30 s at once; longer speech is cut below that.
        double maxUtteranceSeconds = 25.0;
    };

    UtteranceCutter() : UtteranceCutter(Settings{}) {}
    explicit UtteranceCutter(Settings settings);

    // Takes the next samples; gives the utterances they closed, in order.
    std::vector<std::vector<float>> push(std::span<const float> samples);
    // End of input: the open utterance, if any (empty otherwise).
    std::vector<float> finish();

    bool isOpen() const { return m_open; }
    // The open utterance's audio so far.
    const std::vector<float> &openUtterance() const { return m_utterance; }

private:
    void frame(std::span<const float> samples, std::vector<std::vector<float>> &closed);
    void closeInto(std::vector<std::vector<float>> &closed);

    Settings m_settings;
    std::size_t m_frameLength;
    std::size_t m_closingFrames;
    std::size_t m_shortPauseFrames;
    std::size_t m_longLength;
    std::size_t m_preRollLength;
    std::size_t m_maxLength;
    std::vector<float> m_partialFrame;
    std::deque<float> m_preRoll;
    std::vector<float> m_utterance;
    bool m_open = false;
    int m_loudRun = 0;
    std::size_t m_quietRun = 0;
    float m_noiseFloor;
};
