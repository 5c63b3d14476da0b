#pragma once

#include "platform/core/MainThread.h"
#include "platform/services/Accessibility.h"
#include "system/Correction.h"
#include "system/CorrectionSuggestion.h"

#include <QDateTime>
#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>
#include <optional>


class Clock;
class PermissionsManager;

// Learns one-word corrections: for a while after an insertion it reads the focused field and,
// when one to three dictated words have been replaced by one new word on two readings in a row,
// offers the correction. It never changes the field.
class CorrectionWatcher final : public QObject {
    Q_OBJECT
public:
    CorrectionWatcher(const Accessibility &accessibility, const PermissionsManager &permissions, Clock &clock,
                      QObject *parent = nullptr);
    ~CorrectionWatcher() override;

    static constexpr std::chrono::milliseconds window{25000};
    static constexpr std::chrono::milliseconds interval{1500};
    // Longer field contents are not read: a big document is not worth comparing every 1.5 s.
    static constexpr qsizetype maximumLength = 4000;
    static constexpr qint64 maximumRangeLength = 20000;

    void watch(const QString &insertedText, const QString &appName);
    void stop();
    bool isWatching() const { return m_element != nullptr; }

    // The field's text within the size limits: its whole text, else the text read by range.
    static std::optional<QString> stringValue(const Accessibility &accessibility, const AccessibleElementRef &element);
    static std::optional<QString> stringByRange(const Accessibility &accessibility, const AccessibleElementRef &element);
    static std::optional<Correction> singleChange(const QString &oldText, const QString &newText);
    // The whitespace split, each piece trimmed of punctuation (a piece of punctuation only stays as "").
    static QStringList words(const QString &text);

    // One reading; the watch's own timer calls it every interval.
    void tick();

    bool isTimerActive() const { return m_timer.isActive(); }

signals:
    // A correction seen on two readings in a row, for the user to accept or dismiss.
    void suggested(const CorrectionSuggestion &suggestion);

private:
    const Accessibility &m_accessibility;
    const PermissionsManager &m_permissions;
    Clock &m_clock;
    RepeatingTimer m_timer;
    QDateTime m_deadline;
    AccessibleElementRef m_element;
    QString m_insertedText;
    QString m_baseline;
    QString m_appName;
    QSet<QString> m_alreadyReported;
    std::optional<Correction> m_pending;
};
