#pragma once

#include "legal/LegalLaw.h"

#include <QByteArray>
#include <QByteArrayView>

// The corpus document: the JSON inside "LegalCorpus.deflate".
struct LegalCorpusFile {
    QString generated;  // stamp of making; stored and written back, never interpreted
    QList<LegalLaw> laws;

    bool operator==(const LegalCorpusFile &) const = default;

    // Strict: every listed key required, exact JSON types, unknown keys ignored. Yields the whole
    // document or throws LegalJson::DecodeError.
    static LegalCorpusFile decode(QByteArrayView json);
    // Compact UTF-8 JSON, keys in field order.
    QByteArray encode() const;
    // The same document cut before each law: the opening up to the laws' bracket, each law (after
    // the first with the comma before it), the closing.
    QList<QByteArray> encodeParts() const;
};
