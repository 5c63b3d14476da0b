// A transcript through every deterministic text pass, in any mode; the run script lets inputs grow
// long, where a pass that is not linear freezes the dictation.
#include "FuzzSupport.h"

#include "app/DictationPasses.h"
#include "legal/GermanNumberWords.h"
#include "legal/LegalCorpus.h"
#include "legal/LegalCorpusFile.h"
#include "legal/LegalCorpusFormat.h"

#include <QFile>

namespace {

LegalCorpus *corpus = nullptr;

LegalSection section(const QString &id, const QString &text)
{
    LegalSection s;
    s.id = id;
    s.number = id.toLongLong();
    s.label = QStringLiteral("§ ") + id;
    s.text = text;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::setUp();
    LegalLaw bgb;
    bgb.abbr = QStringLiteral("BGB");
    bgb.name = QStringLiteral("Bürgerliches Gesetzbuch");
    bgb.sections = {section(QStringLiteral("1814"), QStringLiteral("(1) Eins.\n\n(2) Zwei.")),
                    section(QStringLiteral("1"), QStringLiteral("Text"))};
    const QString path = FuzzSupport::sandbox() + QStringLiteral("/LegalCorpus.deflate");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(LegalCorpusFormat::deflate(LegalCorpusFile{QStringLiteral("g"), {bgb}}.encode()).value());
    file.close();
    corpus = new LegalCorpus(LegalCorpus::Locations{QString(), path});
    corpus->loadIfNeeded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the field, the clean-up, the style and whether commands are on.
    const std::uint8_t flags = data[0];
    const QString raw = FuzzSupport::text(data + 1, size - 1);
    EffectiveStyle style;
    style.compactText = (flags & 1) != 0;
    style.style = (flags & 4) == 0 ? WritingStyle::aktenstil : WritingStyle::neutral;
    DictationPasses::Inputs inputs;
    inputs.commandsEnabled = (flags & 8) == 0;
    inputs.cleanupMode = (flags & 2) == 0 ? CleanupMode::rules : CleanupMode::none;
    inputs.textBlocks = TextBlock::builtIn();
    inputs.now = QDateTime(QDate(2026, 3, 5), QTime(9, 7));
    inputs.corpus = corpus;
    const DictationPasses::Outcome outcome = DictationPasses::run(raw, style, inputs);
    Q_UNUSED(DictationPasses::afterPolish(outcome.text, style, *corpus));
    Q_UNUSED(GermanNumberWords::parseWord(raw.left(200)));
    return 0;
}
