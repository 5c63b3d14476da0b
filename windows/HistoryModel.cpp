#include "windows/HistoryModel.h"

#include "app/DictationHistory.h"
#include "base/LocalDates.h"
#include "platform/core/Clock.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/RecordingPlayer.h"


HistoryModel::HistoryModel(DictationHistory &history, Pasteboard &pasteboard, RecordingPlayer &player, Clock &clock)
    : m_history(history), m_pasteboard(pasteboard), m_player(player), m_clock(clock)
{
    // While the window opens, not on the first key typed into its search.
    m_history.prepareSearch();
}

HistoryModel::~HistoryModel()
{
    // The window's recording does not play on without it.
    if (m_played)
        m_player.stop();
}

QList<DictationEntry> HistoryModel::rows() const
{
    const QList<DictationEntry> entries = m_history.entries();
    const QString trimmed = query().trimmed();
    // Whatever holds the longer query holds the shorter one it contains.
    const bool narrower = m_last && m_last->entries.isSharedWith(entries) && trimmed.contains(m_last->query);
    QList<DictationEntry> found = narrower ? m_history.search(trimmed, m_last->rows) : m_history.search(trimmed);
    m_last = LastRows{entries, trimmed, found};
    return found;
}

QString HistoryModel::emptyStateText() const
{
    return m_history.entries().isEmpty() ? QStringLiteral("Noch keine Diktate") : QStringLiteral("Kein Treffer");
}

QString HistoryModel::footerText() const
{
    // Plain digits: no thousands separator.
    return QString::number(m_history.entries().size()) + QStringLiteral(" Diktate · ")
           + QString::number(m_history.totalWords()) + QStringLiteral(" Wörter");
}

bool HistoryModel::deleteAllEnabled() const
{
    return !m_history.entries().isEmpty();
}

QString HistoryModel::deleteAllTitle() const
{
    return QStringLiteral("Den gesamten Diktatverlauf löschen?");
}

QString HistoryModel::deleteAllMessage() const
{
    return QStringLiteral("Alle ") + QString::number(m_history.entries().size())
           + QStringLiteral(" Einträge und zugehörigen Aufnahmen werden entfernt. Das lässt sich nicht rückgängig machen.");
}

QString HistoryModel::storageText() const
{
    return QStringLiteral("Alles liegt ausschließlich auf diesem Rechner:\n") + m_history.storageDescription();
}

QString HistoryModel::shortDate(const QDateTime &date)
{
    return LocalDates::shortDateTime(date);
}

QString HistoryModel::longDate(const QDateTime &date)
{
    return LocalDates::longDateTime(date);
}

QString HistoryModel::detailLine(const DictationEntry &entry)
{
    return entry.appName + QStringLiteral(" · ") + entry.engine + QStringLiteral(" · ")
           + QString::number(entry.wordCount) + QStringLiteral(" Wörter");
}

QString HistoryModel::copyLabel() const
{
    return copied() ? QStringLiteral("Kopiert") : QStringLiteral("Erneut kopieren");
}

QString HistoryModel::copySymbol() const
{
    return copied() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

std::optional<QString> HistoryModel::recording(const DictationEntry &entry) const
{
    return m_history.existingAudioPath(entry);
}

void HistoryModel::playSelected()
{
    const std::optional<DictationEntry> entry = selection();
    if (const std::optional<QString> file = entry ? recording(*entry) : std::nullopt) {
        m_player.play(*file);
        m_played = true;
    } else
        m_player.stop();
}

void HistoryModel::copy(const QString &text)
{
    m_pasteboard.clear();
    m_pasteboard.setString(text);
    copied = true;
    resetCopiedAfterDelay(m_lifetime.token());
}

QCoro::Task<> HistoryModel::resetCopiedAfterDelay(LifetimeToken alive)
{
    Clock &clock = m_clock;
    co_await clock.sleep(copiedFeedback);
    if (alive)
        copied = false;
}

void HistoryModel::deleteSelected()
{
    if (const std::optional<DictationEntry> entry = selection())
        m_history.deleteEntry(*entry);
    selection = std::nullopt;
}

void HistoryModel::deleteAll()
{
    m_history.deleteAll();
    selection = std::nullopt;
}
