#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The built-in list of legal terms, "LegalVocabulary.json". Every key is required; a missing key
// or a value of the wrong type makes the whole file unusable. Counts are taken as they stand.
struct VocabularyFile {
    QString generated;
    int total = 0;
    int priorityCount = 0;
    int contextualCount = 0;
    QStringList terms;
    // The recognition hints, in the file's order, so that a limit cuts off the later ones.
    QStringList contextual;

    static std::optional<VocabularyFile> decode(const QByteArray &json);
};
