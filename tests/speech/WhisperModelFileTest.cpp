// The whisper model file check against crafted files: each would pass a check of the dimensions
// alone and then make whisper.cpp allocate without end, read past the file or abort in the first
// recognition. The files are written here from a sound one (tests/make-whisper-model).

#include "platform/linux/whisper/WhisperModelFile.h"

#include "make-whisper-model/WhisperModelWriter.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <functional>

namespace {

namespace W = WhisperModelWriter;

constexpr qint64 kMegabyte = 1000 * 1000;
// A machine far larger than any test runs on, so that only the crafted sizes decide.
constexpr qint64 kLargeMachine = 64 * 1000 * kMegabyte;
const QString kName = QStringLiteral("„ggml-crafted.bin“");

QByteArray written(const W::Model &model)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(W::writeModel(buffer, model, 1));
    return bytes;
}

std::variant<WhisperModelFile, QString> inspected(QByteArray bytes, qint64 memory = kLargeMachine)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return WhisperModelFile::inspect(buffer, kName, memory);
}

// The given tensor (by its place in the file) declares other extents; its data stays as it was.
std::function<void(int, W::Declared &)> extentsOf(int index, std::vector<std::int32_t> extents)
{
    return [index, extents](int at, W::Declared &declared) {
        if (at == index)
            declared.extents = extents;
    };
}

} // namespace

TEST(WhisperModelFileTest, CraftedFilesAreRefusedBeforeWhisperSeesThem)
{
    const QString damaged = QStringLiteral("ist beschädigt oder hat ein unbekanntes Format.");
    const QString cut = QStringLiteral("ist unvollständig – bitte neu herunterladen.");
    const QString memory = QStringLiteral("Arbeitsspeicher");
    struct Case {
        const char *name;
        std::function<void(W::Model &)> craft;
        // Empty: the file serves.
        QString reason;
        qint64 machine = kLargeMachine;
    };
    const Case cases[] = {
        {"the sound one", [](W::Model &) {}, {}},
        // Each dimension within its bound, together some 400 GB: whisper.cpp's allocation fails
        // unnoticed and the program aborts on the loading thread.
        {"a header implying hundreds of gigabytes",
         [](W::Model &m) {
             m.dims = {8192, 64, 64};
             m.fileType = 0;
             m.headerOnly = true;
         },
         memory},
        {"a sound model on a machine smaller than it", [](W::Model &) {}, memory, kMegabyte},
        // The tiny model has 50 tensors: one of them named 50 times leaves 49 unset.
        {"one tensor named fifty times",
         [](W::Model &m) { m.declare = [](int, W::Declared &d) { d.name = "encoder.conv1.bias"; }; }, damaged},
        {"a tensor name outside the architecture",
         [](W::Model &m) {
             m.declare = [](int at, W::Declared &d) {
                 if (at == 3)
                     d.name = "encoder.conv3.weight";
             };
         },
         damaged},
        {"no vocabulary tokens", [](W::Model &m) { m.textTokens = 0; }, damaged},
        {"fewer tokens than the decoder's text tokens", [](W::Model &m) { m.textTokens = 1000; }, damaged},
        // 2^64 elements wrap to 0 in a signed 64-bit product: a tensor without data would pass.
        {"extents whose product overflows", [](W::Model &m) { m.declare = extentsOf(2, {1 << 20, 1 << 20, 1 << 20, 1 << 4}); },
         damaged},
        // 2^62 elements of 4 bytes: the byte count overflows where the element count does not.
        {"a byte count that overflows", [](W::Model &m) { m.declare = extentsOf(0, {1 << 20, 1 << 20, 1 << 20, 1 << 2}); },
         damaged},
        {"a tensor whose data lies beyond the end", [](W::Model &m) { m.declare = extentsOf(0, {1 << 20, 1 << 20}); }, cut},
        {"a negative extent", [](W::Model &m) { m.declare = extentsOf(0, {-64, 1500}); }, damaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        W::Model model;
        c.craft(model);
        const auto result = inspected(written(model), c.machine);
        if (c.reason.isEmpty()) {
            ASSERT_EQ(result.index(), 0u) << std::get<QString>(result).toStdString();
            const auto &file = std::get<WhisperModelFile>(result);
            EXPECT_TRUE(file.multilingual);
            EXPECT_GT(file.impliedMemory, file.byteSize);
            continue;
        }
        ASSERT_EQ(result.index(), 1u);
        const QString &reason = std::get<QString>(result);
        EXPECT_TRUE(reason.contains(kName)) << reason.toStdString();
        EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
    }
}

TEST(WhisperModelFileTest, TheMemoryRefusalSaysWhatTheModelNeedsAndWhatTheMachineHas)
{
    W::Model model;
    model.dims = {8192, 64, 64};
    model.fileType = 0;
    model.headerOnly = true;
    const auto result = inspected(written(model), 16 * 1000 * kMegabyte);
    ASSERT_EQ(result.index(), 1u);
    const QString &reason = std::get<QString>(result);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Das Whisper-Modell „ggml-crafted.bin“ bräuchte rund "))) << reason.toStdString();
    EXPECT_TRUE(reason.endsWith(QStringLiteral(" GB Arbeitsspeicher, dieser Rechner hat 16,0 GB."))) << reason.toStdString();
    EXPECT_TRUE(WhisperModelFile::machineMemory().has_value());
}
