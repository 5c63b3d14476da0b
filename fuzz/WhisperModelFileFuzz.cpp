// The whisper model file check: a file from anywhere, the tensor section of a sound model, and a
// sound model with bytes overwritten at an offset. Nothing the check accepts may claim more than
// the file holds.
#include "FuzzSupport.h"

#include "platform/linux/whisper/WhisperModelFile.h"
#include "tests/make-whisper-model/WhisperModelWriter.h"

#include <QBuffer>

#include <cstring>

QUILLMAR_FUZZ_SETUP

namespace {

namespace W = WhisperModelWriter;

// Larger than any sound test model, far smaller than an absurd one.
constexpr qint64 kMachine = qint64(16) << 30;

QByteArray written(const W::Model &model)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    W::writeModel(buffer, model, 1);
    return bytes;
}

const QByteArray &soundModel()
{
    static const QByteArray model = written(W::Model{});
    return model;
}

// Magic, header, filters and vocabulary of the sound model: the tensors follow.
const QByteArray &soundHeader()
{
    static const QByteArray header = [] {
        W::Model model;
        model.headerOnly = true;
        return written(model);
    }();
    return header;
}

void check(QByteArray file)
{
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    const auto inspected = WhisperModelFile::inspect(buffer, QStringLiteral("„ggml-fuzz.bin“"), kMachine);
    if (const auto *model = std::get_if<WhisperModelFile>(&inspected)) {
        if (model->byteSize != file.size() || model->impliedMemory <= 0 || model->impliedMemory > kMachine)
            __builtin_trap();
    } else if (std::get<QString>(inspected).isEmpty()) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest = FuzzSupport::bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        check(rest);
        break;
    case 1:
        check(soundHeader() + rest);
        break;
    default: {
        if (rest.size() < 4)
            break;
        std::uint32_t offset = 0;
        std::memcpy(&offset, rest.constData(), 4);
        QByteArray model = soundModel();
        const qsizetype at = qsizetype(offset % std::uint32_t(model.size()));
        const QByteArray patch = rest.mid(4).left(model.size() - at);
        model.replace(at, patch.size(), patch);
        check(model);
        break;
    }
    }
    return 0;
}
