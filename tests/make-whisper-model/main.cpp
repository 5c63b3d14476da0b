// make-whisper-model OUTPUT [--size tiny|base|small] [--english-only] [--misshapen] [--seed N]
//
// Writes a whisper model with random weights (WhisperModelWriter.h). "tiny" is a one-layer model of a few megabytes for tests; "base" and "small"
// have the dimensions of the published models of those names. --english-only writes the
// vocabulary of an English-only model; --misshapen gives one tensor a wrong extent (the file stays
// consistent in itself, so only the loader's shape check can refuse it).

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
        std::fputs("usage: make-whisper-model OUTPUT [--size tiny|base|small] [--english-only] [--misshapen] [--seed N]\n",
                   stderr);
        return 2;
    };
    QString output;
    QString size = QStringLiteral("tiny");
    bool englishOnly = false;
    bool misshapen = false;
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
        else if (!arg.startsWith(QStringLiteral("--")) && output.isEmpty())
            output = arg;
        else
            return usage();
    }
    Dimensions dims;
    if (size == QStringLiteral("tiny"))
        dims = kTiny;
    else if (size == QStringLiteral("base"))
        dims = {512, 8, 6};
    else if (size == QStringLiteral("small"))
        dims = {768, 12, 12};
    else
        return usage();
    if (output.isEmpty())
        return usage();
    Model model;
    model.dims = dims;
    model.vocabulary = englishOnly ? kEnglishVocabulary : kMultilingualVocabulary;
    model.textTokens = englishOnly ? kEnglishTextTokens : kMultilingualTextTokens;
    model.misshapen = misshapen;
    QFile file(output);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !writeModel(file, model, seed) || !file.flush()) {
        std::fprintf(stderr, "make-whisper-model: cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
