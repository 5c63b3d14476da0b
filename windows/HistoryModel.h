#pragma once

#include "app/DictationEntry.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Published.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class Clock;
class DictationHistory;
class Pasteboard;
class RecordingPlayer;

// The decisions of the history window: which rows show, the texts of every pane, and what its
// buttons do to the history store, the clipboard and the playback. Main thread only.
class HistoryModel {
public:
    static constexpr std::chrono::milliseconds copiedFeedback{1500};

    // The store, the clipboard, the player and the clock must outlive the model.
    HistoryModel(DictationHistory &history, Pasteboard &pasteboard, RecordingPlayer &player, Clock &clock);
    ~HistoryModel();
    HistoryModel(const HistoryModel &) = delete;
    HistoryModel &operator=(const HistoryModel &) = delete;

    ChangeSignal changed;
    Published<QString> query{QString(), &changed};
    Published<std::optional<DictationEntry>> selection{std::nullopt, &changed};
    Published<bool> copied{false, &changed};

    DictationHistory &history() const { return m_history; }

    // The rows of the list, newest first. A query that holds the last one is looked for among the
    // last rows only, as long as the store is unchanged.
    QList<DictationEntry> rows() const;
    // "Noch keine Diktate" when the store is empty, "Kein Treffer" when only the filter is.
    QString emptyStateText() const;
    // Counts of the whole store, not of the filtered rows: "12 Diktate · 345 Wörter".
    QString footerText() const;
    bool deleteAllEnabled() const;
    QString deleteAllTitle() const;
    QString deleteAllMessage() const;
    // The detail pane's placeholder line under "Diktat auswählen".
    QString storageText() const;

    static QString shortDate(const QDateTime &date);
    static QString longDate(const QDateTime &date);
    static QString detailLine(const DictationEntry &entry);
    QString copyLabel() const;
    QString copySymbol() const;
    // The recording to play, asked anew each time: none when its file is gone.
    std::optional<QString> recording(const DictationEntry &entry) const;

    // Plain text on the clipboard, and "Kopiert" for 1.5 s after the earliest copy still pending.
    void copy(const QString &text);
    void deleteSelected();
    void deleteAll();
    // Plays the selected entry's recording from its start; without one, stops what plays.
    void playSelected();

private:
    QCoro::Task<> resetCopiedAfterDelay(LifetimeToken alive);

    DictationHistory &m_history;
    Pasteboard &m_pasteboard;
    RecordingPlayer &m_player;
    Clock &m_clock;
    bool m_played = false;
    Lifetime m_lifetime;
    struct LastRows {
        QList<DictationEntry> entries;
        QString query;
        QList<DictationEntry> rows;
    };
    mutable std::optional<LastRows> m_last;
};
