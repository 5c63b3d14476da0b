#pragma once

#include "legal/LegalHit.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Published.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class Clock;
class LegalCorpus;
class Pasteboard;

// The decisions of the law lookup window: the delayed search off the main thread, the selection
// that survives a new search where it can, the texts of the panes, copying with its feedback
// and the insertion at the cursor. Main thread only.
class LegalLookupModel {
public:
    static constexpr std::chrono::milliseconds searchDelay{220};
    static constexpr std::chrono::milliseconds copiedFeedback{1500};

    // Where "An Cursorposition einfügen" goes, and whether it can go anywhere now.
    struct Insertion {
        std::function<bool()> available;
        std::function<void(const QString &text)> insert;
    };

    // The corpus, the clipboard and the clock must outlive the model.
    LegalLookupModel(LegalCorpus &corpus, Pasteboard &pasteboard, Clock &clock, Insertion insertion = {});
    ~LegalLookupModel();
    LegalLookupModel(const LegalLookupModel &) = delete;
    LegalLookupModel &operator=(const LegalLookupModel &) = delete;

    ChangeSignal changed;
    Published<QString> query{QString(), &changed};
    Published<QList<LegalHit>> hits{{}, &changed};
    Published<std::optional<LegalHit>> selection{std::nullopt, &changed};
    Published<bool> searching{false, &changed};
    Published<bool> copied{false, &changed};
    // One line per law; read off the main thread each time the window is shown. For a corpus
    // without law texts, the notice saying so instead.
    Published<QStringList> summary{{}, &changed};
    Published<bool> corpusEmpty{false, &changed};

    // The window came forward: load the corpus in the background and read its summary once.
    void windowShown();

    // Typing: a search 220 ms after the last change.
    void setQuery(const QString &text);
    // Return in the search field: search now.
    void searchNow();
    // The clear button.
    void clear();
    void select(const std::optional<LegalHit> &hit);

    // "BGB und FamFG durchsuchen", "Suche…" or "Kein Treffer"; "Keine Gesetzestexte vorhanden"
    // for a corpus without them.
    QString emptyStateText() const;
    static QString heading(const LegalHit &hit);
    static QString rowTitle(const LegalHit &hit);
    static QString fullText(const LegalHit &hit);
    QString copyLabel() const;
    QString copySymbol() const;
    bool canInsert() const;
    // Answers that came after a newer query and were dropped.
    int droppedAnswers() const { return m_droppedAnswers; }

    void copyFullText();
    void copyCitation();
    void insertAtCursor();

private:
    QCoro::Task<> searchAfterDelay(QString text, LifetimeToken alive);
    QCoro::Task<> runSearch(QString text, LifetimeToken alive);
    QCoro::Task<> readSummary(LifetimeToken alive);
    QCoro::Task<> resetCopiedAfterDelay(LifetimeToken alive);
    void copy(const QString &text);

    LegalCorpus &m_corpus;
    Pasteboard &m_pasteboard;
    Clock &m_clock;
    Insertion m_insertion;
    int m_droppedAnswers = 0;
    Lifetime m_lifetime;
};
