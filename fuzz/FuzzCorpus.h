#pragma once

#include "FuzzSupport.h"

#include "legal/LegalCorpus.h"
#include "legal/LegalCorpusFile.h"
#include "legal/LegalCorpusFormat.h"

#include <QFile>

// A law corpus of two BGB sections in the run's own folder, for the insert commands of the text
// passes; loaded once, never destroyed (libFuzzer leaves through exit()).
namespace FuzzCorpus {

inline LegalSection section(const QString &id, const QString &text)
{
    LegalSection s;
    s.id = id;
    s.number = id.toLongLong();
    s.label = QStringLiteral("§ ") + id;
    s.text = text;
    return s;
}

inline LegalCorpus &small()
{
    static LegalCorpus *corpus = [] {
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
        auto *made = new LegalCorpus(LegalCorpus::Locations{QString(), path});
        made->loadIfNeeded();
        return made;
    }();
    return *corpus;
}

} // namespace FuzzCorpus
