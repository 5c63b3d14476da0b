#pragma once

#include <QString>
#include <QUuid>

// A learnt correction offered for the dictionary: the one to three recognized words (joined with
// blanks) that the user replaced by one word in the named application.
struct CorrectionSuggestion {
    QUuid id;
    QString recognized;
    QString corrected;
    QString appName;

    // A fresh identifier for every suggestion.
    CorrectionSuggestion(QString recognizedWords, QString correctedWord, QString application)
        : id(QUuid::createUuid()), recognized(std::move(recognizedWords)), corrected(std::move(correctedWord)),
          appName(std::move(application))
    {
    }

    bool operator==(const CorrectionSuggestion &) const = default;
};
