#include "system/CorrectionWatcher.h"

#include "base/DiagnosticsLog.h"
#include "base/Graphemes.h"
#include "base/LogCategory.h"
#include "platform/core/Clock.h"
#include "system/PermissionsManager.h"
#include "text/TextHelpers.h"

#include <QPointer>

namespace {

const QString learnCategory = LogCategory::learn;

QString trimmed(const QString &word)
{
    qsizetype begin = 0, end = word.size();
    while (begin < end && isWordKeyTrimCharacter(word.at(begin)))
        ++begin;
    while (end > begin && isWordKeyTrimCharacter(word.at(end - 1)))
        --end;
    return word.mid(begin, end - begin);
}

} // namespace

CorrectionWatcher::CorrectionWatcher(const Accessibility &accessibility, const PermissionsManager &permissions,
                                     Clock &clock, QObject *parent)
    : QObject(parent), m_accessibility(accessibility), m_permissions(permissions), m_clock(clock)
{
}

CorrectionWatcher::~CorrectionWatcher()
{
    stop();
}

void CorrectionWatcher::watch(const QString &insertedText, const QString &appName)
{
    stop();
    if (!m_permissions.isAccessibilityTrusted()) {
        DiagnosticsLog::note(learnCategory, QStringLiteral("Keine Bedienungshilfen-Freigabe – keine Beobachtung."));
        return;
    }
    if (splitWords(insertedText).size() < 2)
        return;
    const AccessibleElementRef element = m_accessibility.focusedElement().valueOr(nullptr);
    if (!element) {
        DiagnosticsLog::note(learnCategory, QStringLiteral("Kein fokussiertes Feld gefunden – keine Beobachtung."));
        return;
    }
    const auto value = stringValue(m_accessibility, element);
    if (!value) {
        const QString role = m_accessibility.roleName(element).valueOr(QStringLiteral("unbekannt"));
        DiagnosticsLog::note(learnCategory, QStringLiteral("Feldinhalt in ") + appName + QStringLiteral(" nicht lesbar (Rolle ")
                                                + role + QStringLiteral(") – keine Beobachtung."));
        return;
    }
    m_element = element;
    m_insertedText = insertedText;
    m_baseline = *value;
    m_appName = appName;
    m_deadline = m_clock.now().addMSecs(window.count());
    m_alreadyReported.clear();
    QPointer<CorrectionWatcher> self(this);
    m_timer.start(interval, [self] {
        MainThread::post([self] {
            if (self)
                self->tick();
        });
    });
    DiagnosticsLog::trace(learnCategory, QStringLiteral("Beobachte Korrekturen für ")
                                             + QString::number(window.count() / 1000) + QStringLiteral(" s."));
}

void CorrectionWatcher::stop()
{
    m_timer.stop();
    m_element.reset();
    m_insertedText.clear();
    m_baseline.clear();
    m_pending.reset();
}

std::optional<QString> CorrectionWatcher::stringValue(const Accessibility &accessibility, const AccessibleElementRef &element)
{
    if (!element)
        return std::nullopt;
    if (const AccessibilityResult<QString> text = accessibility.text(element)) {
        if (text->size() <= maximumLength)
            return *text;
        return std::nullopt;
    }
    const auto byRange = stringByRange(accessibility, element);
    if (byRange && byRange->size() <= maximumLength)
        return byRange;
    return std::nullopt;
}

std::optional<QString> CorrectionWatcher::stringByRange(const Accessibility &accessibility, const AccessibleElementRef &element)
{
    if (!element)
        return std::nullopt;
    const AccessibilityResult<qint64> count = accessibility.characterCount(element);
    if (!count || *count < 1 || *count > maximumRangeLength)
        return std::nullopt;
    return accessibility.textInRange(element, AccessibleRange{0, *count}).asOptional();
}

QStringList CorrectionWatcher::words(const QString &text)
{
    QStringList out;
    for (const QString &piece : splitWords(text))
        out << trimmed(piece);
    return out;
}

std::optional<Correction> CorrectionWatcher::singleChange(const QString &oldText, const QString &newText)
{
    const QStringList oldWords = splitWords(oldText);
    const QStringList newWords = splitWords(newText);
    if (oldWords.isEmpty() || newWords.isEmpty())
        return std::nullopt;
    const qsizetype shorter = std::min(oldWords.size(), newWords.size());
    qsizetype prefix = 0;
    while (prefix < shorter && textEquals(oldWords[prefix], newWords[prefix]))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix
           && textEquals(oldWords[oldWords.size() - 1 - suffix], newWords[newWords.size() - 1 - suffix]))
        ++suffix;
    const QStringList oldMiddle = oldWords.mid(prefix, oldWords.size() - prefix - suffix);
    const QStringList newMiddle = newWords.mid(prefix, newWords.size() - prefix - suffix);
    if (newMiddle.size() != 1 || oldMiddle.isEmpty() || oldMiddle.size() > 3)
        return std::nullopt;

    Correction correction;
    for (const QString &word : oldMiddle) {
        correction.recognizedWords << trimmed(word);
        if (correction.recognizedWords.last().isEmpty())
            return std::nullopt;
    }
    correction.corrected = trimmed(newMiddle.first());
    if (correction.corrected.isEmpty())
        return std::nullopt;
    if (toNfc(correction.recognized()).toLower() == toNfc(correction.corrected).toLower())
        return std::nullopt;
    return correction;
}

void CorrectionWatcher::tick()
{
    if (!m_element || m_clock.now() >= m_deadline) {
        stop();
        return;
    }
    const auto value = stringValue(m_accessibility, m_element);
    if (!value) {
        stop();
        return;
    }
    if (textEquals(*value, m_baseline)) {
        m_pending.reset();
        return;
    }
    const auto correction = singleChange(m_baseline, *value);
    if (!correction) {
        DiagnosticsLog::trace(learnCategory, QStringLiteral("Änderung im Feld, aber keine Ein-Wort-Korrektur."));
        m_pending.reset();
        return;
    }
    const QString key = correction->recognized() + QStringLiteral("→") + correction->corrected;
    if (m_alreadyReported.contains(key))
        return;

    QSet<QString> dictated;
    for (const QString &word : words(m_insertedText))
        dictated.insert(toNfc(word).toLower());
    for (const QString &word : correction->recognizedWords) {
        if (!dictated.contains(toNfc(word).toLower())) {
            DiagnosticsLog::trace(learnCategory, key + QStringLiteral(" verworfen: stammt nicht aus dem Diktat."));
            m_pending.reset();
            return;
        }
    }
    if (Graphemes::count(correction->corrected) < 2) {
        DiagnosticsLog::trace(learnCategory, key + QStringLiteral(" verworfen: Ergebnis zu kurz."));
        m_pending.reset();
        return;
    }
    if (m_pending == correction) {
        m_pending.reset();
        m_alreadyReported.insert(key);
        DiagnosticsLog::note(learnCategory, QStringLiteral("Korrektur erkannt: ") + key);
        emit suggested(CorrectionSuggestion(correction->recognized(), correction->corrected, m_appName));
        return;
    }
    m_pending = correction;
    DiagnosticsLog::trace(learnCategory, key + QStringLiteral(" vorgemerkt, warte auf Bestätigung."));
}
