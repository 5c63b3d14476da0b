#pragma once

#include <QString>
#include <QStringList>

// One to three replaced words and the one word that replaced them, each trimmed of punctuation.
struct Correction {
    QStringList recognizedWords;
    QString corrected;

    QString recognized() const { return recognizedWords.join(QLatin1Char(' ')); }
    bool operator==(const Correction &) const = default;
};
