#pragma once

#include "speech/VocabularyFile.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

// The process-wide holder of the built-in legal vocabulary: loads it once (on first use, or ahead
// of time with preload()), reports its counts for the settings, and merges the user's terms with
// the legal ones under a limit when a dictation starts. A missing or malformed file is logged once
// and then simply means no legal terms. Safe to use from any thread.
class VocabularyProvider {
public:
    // The built-in resource.
    static QString defaultResourcePath();
    static VocabularyProvider &shared();

    // Tests point an instance of their own at another file.
    explicit VocabularyProvider(QString path = defaultResourcePath());
    ~VocabularyProvider();
    VocabularyProvider(const VocabularyProvider &) = delete;
    VocabularyProvider &operator=(const VocabularyProvider &) = delete;

    // Starts loading on the utility thread pool and returns at once.
    void preload();

    // `total` of the file, 0 without a file; loads first if needed.
    int totalTerms();
    // `contextualCount` of the file, 0 without a file; loads first if needed.
    int contextualCandidates();

    // The user's terms (trimmed, blanks dropped) first, then the legal hints, without two entries
    // that differ only in case, at most `limit` of them. Loads the file only when the user's terms
    // leave room. A limit below 1 gives an empty list.
    QStringList contextualStrings(const QStringList &userTerms, int limit);

private:
    std::optional<VocabularyFile> loadIfNeeded();

    const QString m_path;
    QFuture<void> m_preload;

    std::mutex m_lock; // guards the two below, never held while reading or decoding
    std::optional<VocabularyFile> m_file;
    bool m_didLoad = false;
};
