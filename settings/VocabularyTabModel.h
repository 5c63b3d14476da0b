#pragma once

#include "app/AppSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>


// The Vocabulary tab's texts and the name-list import.
namespace VocabularyTabModel {

inline constexpr int minimumLimit = 50;
inline constexpr int maximumLimit = 1000;
inline constexpr int limitStep = 50;
inline constexpr int shortestTerm = 2;
inline constexpr int longestTerm = 60;
// Candidates read from one list at most: more than a full dictionary can take, even when many of
// them are there already, so that reading a list of a million names stays quick.
inline constexpr qsizetype maximumCandidates = 4 * AppSettings::maximumUserTerms;
// The largest file read as a list: room for many times the candidates, and refused before it is
// read whole.
inline constexpr qint64 largestListBytes = 4 * 1024 * 1024;

inline const QString dictionaryNote = QStringLiteral(
    "Namen von Gerichten, Behörden, Heimen, Kolleginnen und Kollegen – alles, was die Erkennung sonst verhaunt. Wird "
    "lokal gespeichert.");
inline const QString importNote = QStringLiteral(
    "Import aus CSV oder einfacher Textdatei: ein Begriff je Zeile, oder mehrere je Zeile durch Komma oder Semikolon "
    "getrennt. Gedacht für Namenslisten von Klienten, Gerichten, Behörden und Ärzten.");

// The counts of the built-in vocabulary and what the chosen engine makes of the list.
QString countsNote(int totalTerms, int contextualCandidates, TranscriptionEngine engine);
QString dictionaryCount(qsizetype entries);
// The term field trimmed of spaces and tabs is not empty.
bool canAdd(const QString &typed);

// Strict UTF-8 (a byte-order mark dropped), else Latin-1, which reads any bytes.
QString decode(const QByteArray &bytes);
// The candidate terms of a list, in file order: lines at every line break, fields at comma,
// semicolon and tab, each trimmed of blanks and then of straight quotes and byte-order marks,
// kept with 2 to 60 user-perceived characters; at most maximumCandidates of them. One pass over
// the text.
QStringList terms(const QString &text);
// The candidate terms of a file, or why it was not read (in German): it cannot be read, or it is
// larger than largestListBytes. Touches nothing else, so any thread may read a long list.
std::variant<QStringList, QString> readTerms(const QString &path);
// Adds the terms of the file at `path` to the dictionary in one change and logs how many were new
// (and how many the full dictionary refused).
AppSettings::AddedTerms addTerms(AppSettings &settings, const QStringList &terms, const QString &path);
// Both in a row; a file not read changes nothing and logs nothing.
std::variant<AppSettings::AddedTerms, QString> importFile(AppSettings &settings, const QString &path);

// The German reasons of readTerms.
QString notReadable(const QString &path);
// The size when the file states one.
QString tooLarge(const QString &path, std::optional<qint64> bytes);

// What the tab says when the dictionary is full: for a term typed or learnt, and after an import
// that took `added` terms and had to leave the rest.
QString dictionaryFull();
QString importCut(int added);

} // namespace VocabularyTabModel
