// make-whisper-model OUTPUT [--size tiny|base|small|large-v3-turbo-q5_0] [--english-only] [--misshapen]
//                    [--ends-early] [--seed N]
//
// Writes a whisper model with random weights (WhisperModelWriter.h). "tiny" is a one-layer model
// of a few megabytes for tests; "base", "small" and "large-v3-turbo-q5_0" have the dimensions (and
// the last one the 128 mel bands, the larger vocabulary and the q5_0 matrices) of the published
// models of those names. --english-only writes the vocabulary of an English-only model;
// --misshapen gives one tensor a wrong extent (the file stays consistent in itself, so only the
// loader's shape check can refuse it); --ends-early makes every decode one word and the end token
// (not for the q5_0 model). Without it a random model never decides to stop and decodes to its
// token limit, which the benchmarks measure.

#include "WhisperModelWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace WhisperModelWriter;


int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const auto usage = [] {
        std::fputs("usage: make-whisper-model OUTPUT [--size tiny|base|small|large-v3-turbo-q5_0] [--english-only] "
                   "[--misshapen] [--ends-early] [--seed N]\n",
                   stderr);
        return 2;
    };
    QString output;
    QString size = QStringLiteral("tiny");
    bool englishOnly = false;
    bool misshapen = false;
    bool endsEarly = false;
    std::uint64_t seed = 1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QStringLiteral("--size") && i + 1 < args.size())
            size = args[++i];
        else if (arg == QStringLiteral("--seed") && i + 1 < args.size())
            seed = args[++i].toULongLong();
        else if (arg == QStringLiteral("--english-only"))
            englishOnly = true;
        else if (arg == QStringLiteral("--misshapen"))
            misshapen = true;
        else if (arg == QStringLiteral("--ends-early"))
            endsEarly = true;
        else if (!arg.startsWith(QStringLiteral("--")) && output.isEmpty())
            output = arg;
        else
            return usage();
    }
    Model model;
    if (size == QStringLiteral("tiny")) {
        model.dims = kTiny;
    } else if (size == QStringLiteral("base")) {
        model.dims = {512, 8, 6};
    } else if (size == QStringLiteral("small")) {
        model.dims = {768, 12, 12};
    } else if (size == QStringLiteral("large-v3-turbo-q5_0") && !englishOnly && !endsEarly) {
        model.dims = {1280, 20, 32, 4, 128};
        model.matrixType = kTypeQ5_0;
        model.fileType = kFileTypeQ5_0;
    } else {
        return usage();
    }
    if (output.isEmpty())
        return usage();
    const bool largeV3 = model.dims.mels == 128;
    model.vocabulary = englishOnly ? kEnglishVocabulary : largeV3 ? kLargeV3Vocabulary : kMultilingualVocabulary;
    model.textTokens = englishOnly ? kEnglishTextTokens : kMultilingualTextTokens;
    model.misshapen = misshapen;
    model.endsEarly = endsEarly;
    QFile file(output);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !writeModel(file, model, seed) || !file.flush()) {
        std::fprintf(stderr, "make-whisper-model: cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
