#pragma once

#include "legal/LegalJson.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the two readers of the corpus document share: the pass over its structure that finds each
// law's bytes, the laws read on the thread pool, and a law's own members.
namespace LegalCorpusReading {

struct Outline {
    QString generated;
    QList<QByteArrayView> laws;
};

// The stamp and each law's bytes, found by the structure alone; none for whatever this pass does
// not expect (a broken document, "laws" twice, a missing stamp), which the reading in order then
// decides with its own message.
std::optional<Outline> outline(QByteArrayView json);
// The document's opening as the writer makes it, up to the bracket of the laws.
QByteArray opening(const QString &generated);
// The same from where the writer cut the document: the opening and the closing read as one small
// document without laws, each part between them one law (after the first with a comma before
// it). None when there are no cuts or they are not so; whether each law is one whole value is for
// its reading to find.
std::optional<Outline> outlineFromParts(QByteArrayView json, const QList<qsizetype> &partEnds);

// Calls readLaw(i, reader) for every law on the thread pool, a reader over its bytes each, and
// checks that nothing follows the law; false when any of them threw.
bool readLawsInParallel(const QList<QByteArrayView> &laws,
                        const std::function<void(qsizetype index, LegalJson::Reader &reader)> &readLaw);

// Reads a law object: its own members into law (abbr, name, tier, slug, stand, builddate,
// source), each element of "sections" through readSection(). Throws as the reader does.
template <typename Law, typename ReadSection>
void readLaw(LegalJson::Reader &reader, Law &law, ReadSection &&readSection)
{
    enum : unsigned { Abbr = 1, Name = 2, Tier = 4, Slug = 8, Stand = 16, Builddate = 32, Source = 64, Sections = 128, All = 255 };
    unsigned seen = 0;
    reader.readObject([&](QByteArrayView key) {
        if (key == "abbr") {
            law.abbr = reader.readString();
            seen |= Abbr;
        } else if (key == "name") {
            law.name = reader.readString();
            seen |= Name;
        } else if (key == "tier") {
            law.tier = reader.readInteger();
            seen |= Tier;
        } else if (key == "slug") {
            law.slug = reader.readString();
            seen |= Slug;
        } else if (key == "stand") {
            law.stand = reader.readString();
            seen |= Stand;
        } else if (key == "builddate") {
            law.builddate = reader.readString();
            seen |= Builddate;
        } else if (key == "source") {
            law.source = reader.readString();
            seen |= Source;
        } else if (key == "sections") {
            law.sections.clear();
            reader.readArray([&] { readSection(); });
            seen |= Sections;
        } else {
            reader.skipValue();
        }
    });
    if (seen != All)
        reader.fail(QStringLiteral("Gesetz ohne alle Pflichtschlüssel"));
}

} // namespace LegalCorpusReading
