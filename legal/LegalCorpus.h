#pragma once

#include "legal/LegalCorpusFile.h"
#include "legal/LegalHit.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

// The process-wide in-memory law corpus: loaded lazily and once from the updated copy in the
// corpus folder or, without one, from the built-in resource; answers section lookups, the stand
// summary and the law lookup's free search. Every operation may be called from any thread.
class LegalCorpus final {
public:
    // Where a corpus instance looks for its file.
    struct Locations {
        QString updated;  // chosen whenever a file exists there
        QString builtIn;  // otherwise, and as the fallback when the updated copy is unreadable
    };

    static constexpr qsizetype kDefaultSearchLimit = 80;
    // Qt resource path of the built-in copy.
    static QString builtInCorpusPath();
    static Locations standardLocations();

    // The shared instance uses standardLocations(); tests make their own instances.
    explicit LegalCorpus(Locations locations = standardLocations());
    ~LegalCorpus();
    LegalCorpus(const LegalCorpus &) = delete;
    LegalCorpus &operator=(const LegalCorpus &) = delete;

    static LegalCorpus &shared();

    // The file to load from the standard locations: the updated copy when it exists (not read
    // here), else the built-in resource, else none.
    static std::optional<QString> corpusPath();
    // Reader of the corpus file format; see LegalCorpusFormat::inflate.
    static std::optional<QByteArray> inflate(QByteArrayView file);

    // True when loaded, already or by this call. Loads on the caller's thread; a caller arriving
    // during a running load waits for it and returns its outcome.
    bool loadIfNeeded();
    // Schedules loadIfNeeded() on the global thread pool and returns at once.
    void preload();
    // Forgets the loaded data (after a running load has finished) and loads again.
    void reload();

    QList<LegalLaw> laws();
    bool isLoaded() const;
    // Sections of all laws; 0 for a corpus built without law texts or one that cannot be loaded.
    qsizetype sectionCount();
    // What an empty corpus means and what fills it, for every place that shows the laws.
    static QString emptyNotice();
    // One line per law: "BGB: 2385 §§, Stand 31.01.2024 – <stand>".
    QStringList standSummary();
    // The id is lower-cased and the law upper-cased for the lookup.
    std::optional<LegalSection> section(const QString &id, const QString &law);
    // The first law in corpus order that holds the (lower-cased) id.
    std::optional<LegalHit> sectionInAnyLaw(const QString &id);
    // Ranked and de-duplicated: exact numbers, number prefixes, headings, texts. limit >= 0.
    QList<LegalHit> search(const QString &query, qsizetype limit = kDefaultSearchLimit);

private:
    struct Loaded;

    std::optional<QString> chooseFile() const;
    bool performLoad();
    std::shared_ptr<const Loaded> loaded();

    const Locations m_locations;

    // Serialises loads; taken before m_lock, never while holding it.
    std::mutex m_loadMutex;
    mutable std::mutex m_lock;
    bool m_loaded = false;
    quint64 m_finishedLoads = 0;
    // Replaced whole by a load, so a search running on the old data may finish with it.
    std::shared_ptr<const Loaded> m_data;
};
