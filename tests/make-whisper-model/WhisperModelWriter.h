#pragma once

// Writes whisper models in the ggml file layout that whisper.cpp reads: the magic, the
// hyper-parameters, the mel filters, the vocabulary and every tensor of the architecture, with
// random weights. Used by make-whisper-model and by the tests that craft broken files from a
// sound one (a tensor's declared name or extents changed, the vocabulary cut, a header alone).

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace WhisperModelWriter {


struct Dimensions {
    std::int32_t state;
    std::int32_t heads;
    std::int32_t layers;
    // The decoder's layers; 0: as many as the encoder's.
    std::int32_t textLayers = 0;
    std::int32_t mels = 80;

    std::int32_t decoderLayers() const { return textLayers > 0 ? textLayers : layers; }
};

// The one-layer model of a few megabytes the tests load.
inline constexpr Dimensions kTiny{64, 2, 1};

inline constexpr std::uint32_t kMagic = 0x67676d6c;
inline constexpr std::int32_t kAudioContext = 1500;
inline constexpr std::int32_t kTextContext = 448;
inline constexpr std::int32_t kMels = 80;
inline constexpr std::int32_t kFftBins = 201;
inline constexpr std::int32_t kMultilingualVocabulary = 51865;
inline constexpr std::int32_t kEnglishVocabulary = 51864;
// Text tokens in the file; the loader adds the special ones up to the vocabulary size.
inline constexpr std::int32_t kMultilingualTextTokens = 50257;
inline constexpr std::int32_t kEnglishTextTokens = 50256;
inline constexpr std::int32_t kTypeF32 = 0;
inline constexpr std::int32_t kTypeF16 = 1;
inline constexpr std::int32_t kTypeQ5_0 = 6;
// ggml's file type of a q5_0 model, with its quantisation version (2) in the thousands.
inline constexpr std::int32_t kFileTypeQ5_0 = 2008;
// The large-v3 vocabulary (one language more) and mel bands.
inline constexpr std::int32_t kLargeV3Vocabulary = 51866;
// q5_0: 32 values in 22 bytes (a half-precision scale, 32 high bits, 16 bytes of low nibbles).
inline constexpr std::int64_t kQ5Block = 32;
inline constexpr std::int64_t kQ5BlockBytes = 22;
inline constexpr float kWeightScale = 0.05f;

class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed ? seed : 0x9e3779b97f4a7c15ull) {}
    std::uint64_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    // Uniform in [-1, 1).
    float unit() { return float(double(next() >> 11) / double(1ull << 52) - 1.0); }

private:
    std::uint64_t m_state;
};

inline std::uint16_t toHalf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const std::int32_t exponent = std::int32_t((bits >> 23) & 0xff) - 127 + 15;
    const std::uint32_t mantissa = bits & 0x7fffffu;
    if (exponent <= 0)
        return std::uint16_t(sign);
    if (exponent >= 31)
        return std::uint16_t(sign | 0x7c00u);
    return std::uint16_t(sign | std::uint32_t(exponent) << 10 | mantissa >> 13);
}

class Writer {
public:
    explicit Writer(QIODevice &file) : m_file(file) {}
    void i32(std::int32_t value)
    {
        const char bytes[4] = {char(value & 0xff), char((value >> 8) & 0xff), char((value >> 16) & 0xff),
                               char((value >> 24) & 0xff)};
        write(bytes, 4);
    }
    void f32(float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        i32(std::int32_t(bits));
    }
    void write(const char *data, qint64 size)
    {
        if (m_file.write(data, size) != size)
            m_failed = true;
    }
    bool failed() const { return m_failed; }

private:
    QIODevice &m_file;
    bool m_failed = false;
};

enum class Fill { random, ones, zeros };

// What a tensor declares in front of its data; a crafted file changes it, the data stays.
struct Declared {
    std::string name;
    std::vector<std::int32_t> extents;
};

struct Model {
    Dimensions dims = kTiny;
    std::int32_t vocabulary = kMultilingualVocabulary;
    std::int32_t textTokens = kMultilingualTextTokens;
    bool misshapen = false;
    // The header's file type (1: half precision).
    std::int32_t fileType = 1;
    // Ends the file after the vocabulary: a header whisper.cpp would size its allocation by.
    bool headerOnly = false;
    // Changes what each tensor declares (its name and extents), in file order.
    std::function<void(int index, Declared &declared)> declare;
    // The type of the matrices (kTypeF16 or kTypeQ5_0; the header's fileType to match).
    std::int32_t matrixType = kTypeF16;
    // The decoder gives one word and then its end token, whatever the audio: its last norm passes
    // a constant on (weight 0, bias 1), against which the end token's embedding is the largest and
    // one word's the next (whisper does not let a text begin with its end). So a decode takes two
    // tokens, is sure of both and never falls back: tests do not wait for a decode to its limit.
    // Half-precision matrices only.
    bool endsEarly = false;
};

// The word the decoder of an early-ending model gives, and its end token.
inline constexpr std::int32_t kEarlyWord = 1000;
// Right after the file's text tokens (whisper.cpp names the special tokens itself).
inline std::int32_t endToken(std::int32_t vocabulary)
{
    return vocabulary == kEnglishVocabulary ? kEnglishTextTokens : kMultilingualTextTokens;
}

struct Tensors {
    Writer &out;
    Random &random;
    const Model &model;
    int written = 0;
};

// Values of a tensor that are not its fill: by element index; none keeps the fill.
using Override = std::function<std::optional<float>(std::int64_t index)>;

inline void tensor(Tensors &to, const std::string &name, std::vector<std::int32_t> extents, std::int32_t type, Fill fill,
                   const Override &override = {})
{
    Writer &out = to.out;
    Random &random = to.random;
    Declared declared{name, extents};
    if (to.model.declare)
        to.model.declare(to.written, declared);
    ++to.written;
    out.i32(std::int32_t(declared.extents.size()));
    out.i32(std::int32_t(declared.name.size()));
    out.i32(type);
    std::int64_t elements = 1;
    for (std::int32_t extent : extents)
        elements *= extent;
    for (std::int32_t extent : declared.extents)
        out.i32(extent);
    out.write(declared.name.data(), qint64(declared.name.size()));
    if (type == kTypeQ5_0) {
        // Random nibbles under a scale that keeps the values within the fill's range.
        const std::uint16_t scale = toHalf(kWeightScale / 16);
        std::vector<char> block(std::size_t(kQ5BlockBytes * 4096));
        for (std::int64_t done = 0; done < elements; done += kQ5Block * 4096) {
            const std::int64_t blocks = std::min<std::int64_t>(4096, (elements - done) / kQ5Block);
            for (std::int64_t b = 0; b < blocks; ++b) {
                char *at = block.data() + b * kQ5BlockBytes;
                at[0] = char(scale & 0xff);
                at[1] = char(scale >> 8);
                for (int i = 2; i < kQ5BlockBytes; i += 4) {
                    const std::uint64_t bits = random.next();
                    std::memcpy(at + i, &bits, std::size_t(std::min<std::int64_t>(4, kQ5BlockBytes - i)));
                }
            }
            out.write(block.data(), qint64(blocks * kQ5BlockBytes));
        }
        return;
    }
    const auto value = [&](std::int64_t index) {
        if (override)
            if (const std::optional<float> special = override(index))
                return *special;
        return fill == Fill::random ? random.unit() * kWeightScale : fill == Fill::ones ? 1.0f : 0.0f;
    };
    // Written in blocks: a small model's token embedding alone is a few hundred megabytes.
    constexpr std::int64_t kBlock = 1 << 16;
    std::vector<char> block;
    for (std::int64_t done = 0; done < elements; done += kBlock) {
        const std::int64_t count = std::min(kBlock, elements - done);
        block.resize(std::size_t(count) * (type == kTypeF16 ? 2 : 4));
        for (std::int64_t i = 0; i < count; ++i) {
            if (type == kTypeF16) {
                const std::uint16_t half = toHalf(value(done + i));
                block[std::size_t(2 * i)] = char(half & 0xff);
                block[std::size_t(2 * i + 1)] = char(half >> 8);
            } else {
                const float f = value(done + i);
                std::memcpy(&block[std::size_t(4 * i)], &f, 4);
            }
        }
        out.write(block.data(), qint64(block.size()));
    }
}

// The attention and feed-forward block of one layer; cross attention for the decoder.
inline void block(Tensors &out, const std::string &prefix, std::int32_t s, bool cross)
{
    const std::int32_t matrix = out.model.matrixType;
    tensor(out, prefix + "mlp_ln.weight", {s}, kTypeF32, Fill::ones);
    tensor(out, prefix + "mlp_ln.bias", {s}, kTypeF32, Fill::zeros);
    tensor(out, prefix + "mlp.0.weight", {s, 4 * s}, matrix, Fill::random);
    tensor(out, prefix + "mlp.0.bias", {4 * s}, kTypeF32, Fill::zeros);
    tensor(out, prefix + "mlp.2.weight", {4 * s, s}, matrix, Fill::random);
    tensor(out, prefix + "mlp.2.bias", {s}, kTypeF32, Fill::zeros);
    const std::vector<std::string> attentions = cross ? std::vector<std::string>{"attn", "cross_attn"} : std::vector<std::string>{"attn"};
    for (const std::string &attn : attentions) {
        tensor(out, prefix + attn + "_ln.weight", {s}, kTypeF32, Fill::ones);
        tensor(out, prefix + attn + "_ln.bias", {s}, kTypeF32, Fill::zeros);
        tensor(out, prefix + attn + ".query.weight", {s, s}, matrix, Fill::random);
        tensor(out, prefix + attn + ".query.bias", {s}, kTypeF32, Fill::zeros);
        tensor(out, prefix + attn + ".key.weight", {s, s}, matrix, Fill::random);
        tensor(out, prefix + attn + ".value.weight", {s, s}, matrix, Fill::random);
        tensor(out, prefix + attn + ".value.bias", {s}, kTypeF32, Fill::zeros);
        tensor(out, prefix + attn + ".out.weight", {s, s}, matrix, Fill::random);
        tensor(out, prefix + attn + ".out.bias", {s}, kTypeF32, Fill::zeros);
    }
}

// Pronounceable made-up words, so a decoded text looks like text in a log.
inline std::string tokenText(std::int32_t id)
{
    static const char *syllables[] = {"ka", "re", "mo", "li", "tu", "sa", "ne", "do", "ri", "fa", "ge", "bo", "hu", "pi"};
    constexpr std::int32_t kSyllables = 14;
    // The decoder looks up the lone blank by its text.
    if (id == ' ')
        return " ";
    if (id < 256)
        return std::string(1, char('a' + id % 26));
    std::string word = id % 3 == 0 ? "" : " ";
    for (std::int32_t n = id; n > 0; n /= kSyllables * 3)
        word += syllables[n % kSyllables];
    return word;
}

inline bool writeModel(QIODevice &file, const Model &model, std::uint64_t seed)
{
    Writer out(file);
    Random random(seed);
    const std::int32_t s = model.dims.state;
    const std::int32_t mels = model.dims.mels;
    out.i32(std::int32_t(kMagic));
    for (std::int32_t value : {model.vocabulary, kAudioContext, s, model.dims.heads, model.dims.layers, kTextContext, s,
                               model.dims.heads, model.dims.decoderLayers(), mels, model.fileType})
        out.i32(value);

    // Triangular mel filters over the FFT bins: the log-mel input then resembles a real one.
    out.i32(mels);
    out.i32(kFftBins);
    for (std::int32_t m = 0; m < mels; ++m) {
        const double centre = std::pow(double(kFftBins - 1), double(m + 1) / (mels + 1));
        const double width = std::max(1.0, centre / 4);
        for (std::int32_t f = 0; f < kFftBins; ++f)
            out.f32(float(std::max(0.0, 1.0 - std::abs(f - centre) / width)));
    }

    out.i32(model.textTokens);
    for (std::int32_t id = 0; id < model.textTokens; ++id) {
        const std::string text = tokenText(id);
        out.i32(std::int32_t(text.size()));
        out.write(text.data(), qint64(text.size()));
    }
    if (model.headerOnly)
        return !out.failed();

    Tensors tensors{out, random, model};

    tensor(tensors, "encoder.positional_embedding", {s, kAudioContext}, kTypeF32, Fill::random);
    tensor(tensors, "encoder.conv1.weight", {3, mels, s}, kTypeF16, Fill::random);
    tensor(tensors, "encoder.conv1.bias", {1, s}, kTypeF32, Fill::zeros);
    tensor(tensors, "encoder.conv2.weight", {3, s, s}, kTypeF16, Fill::random);
    tensor(tensors, "encoder.conv2.bias", {1, s}, kTypeF32, Fill::zeros);
    tensor(tensors, "encoder.ln_post.weight", {s}, kTypeF32, Fill::ones);
    tensor(tensors, "encoder.ln_post.bias", {s}, kTypeF32, Fill::zeros);
    for (std::int32_t i = 0; i < model.dims.layers; ++i)
        block(tensors, "encoder.blocks." + std::to_string(i) + ".", s, false);

    tensor(tensors, "decoder.positional_embedding", {s, kTextContext}, kTypeF32, Fill::random);
    Override embedding;
    if (model.endsEarly) {
        const std::int32_t end = endToken(model.vocabulary);
        embedding = [s, end](std::int64_t index) -> std::optional<float> {
            const std::int64_t token = index / s;
            if (token == end)
                return 1.0f;
            if (token == kEarlyWord)
                return 0.5f;
            return std::nullopt;
        };
    }
    tensor(tensors, "decoder.token_embedding.weight", {s, model.vocabulary}, model.matrixType, Fill::random, embedding);
    tensor(tensors, "decoder.ln.weight", {model.misshapen ? s + 1 : s}, kTypeF32, model.endsEarly ? Fill::zeros : Fill::ones);
    tensor(tensors, "decoder.ln.bias", {s}, kTypeF32, model.endsEarly ? Fill::ones : Fill::zeros);
    for (std::int32_t i = 0; i < model.dims.decoderLayers(); ++i)
        block(tensors, "decoder.blocks." + std::to_string(i) + ".", s, true);
    return !out.failed();
}

} // namespace WhisperModelWriter
