#pragma once

#include "legal/LegalManifestEntry.h"

#include <QByteArray>
#include <QByteArrayView>

// The law manifest "LegalManifest.json": the updater's list of the corpus's laws.
struct LegalManifest {
    QString generated; // "yyyy-MM-dd" (UTC) of writing; nothing depends on it
    QList<LegalManifestEntry> laws;

    bool operator==(const LegalManifest &) const = default;

    // The updated copy when it reads and decodes, else the built-in copy, else none. Reads from
    // disk on every call; never logs.
    static std::optional<LegalManifest> current();
    // The built-in resource, decoded, or none.
    static std::optional<LegalManifest> bundled();
    static QString builtInManifestPath();
    // Reads and decodes the file at path; none when it cannot be read or does not decode.
    static std::optional<LegalManifest> read(const QString &path);

    // Strict: all keys required at both levels, exact types, no nulls, unknown keys ignored.
    // Throws LegalJson::DecodeError.
    static LegalManifest decode(QByteArrayView json);
    // Compact JSON with all ten keys of every entry.
    QByteArray encode() const;
};
