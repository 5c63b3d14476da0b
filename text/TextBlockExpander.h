#pragma once

#include "text/TextBlock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Inserts named text blocks spoken as a trigger word and the block's name ("Baustein Grußformel"),
// with their date and time placeholders filled at the moment of the dictation.
namespace TextBlockExpander {

struct Outcome {
    QString text;
    // Names of the inserted blocks as stored, in order of insertion, repeated when used twice.
    QStringList usedBlocks;

    bool operator==(const Outcome &) const = default;
};

// The placeholders shown to the user, in this order: {Datum}, {Uhrzeit}, {Wochentag}, {Jahr}.
const QStringList &placeholders();

// The words stand as spoken around a block, each with the white space dictated before it.
Outcome expand(const QString &text, const QList<TextBlock> &blocks, const QDateTime &now);

// The expansion as the pipeline inserts it: after a block that ends in a line break the next line
// starts without a blank, and after a block that ends a sentence the next word starts with a capital.
Outcome expandForInsertion(const QString &text, const QList<TextBlock> &blocks, const QDateTime &now);

// Fills the four placeholders (in any letter case) from `now` in the system's time zone.
QString fillPlaceholders(const QString &content, const QDateTime &now);

} // namespace TextBlockExpander
