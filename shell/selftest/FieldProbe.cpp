#include "shell/selftest/FieldProbe.h"

#include "base/DiagnosticsLog.h"
#include "platform/core/Clock.h"
#include "platform/services/Accessibility.h"
#include "platform/services/Workspace.h"
#include "system/CorrectionWatcher.h"
#include "system/PermissionsManager.h"

namespace {

const QString kCategory = QStringLiteral("feldprobe");
constexpr qsizetype kPreviewLength = 24;

void note(const QString &message)
{
    DiagnosticsLog::note(kCategory, message);
}

QString stringOr(const QVariant &value, const QString &missing)
{
    return value.typeId() == QMetaType::QString ? value.toString() : missing;
}

} // namespace

FieldProbe::FieldProbe(const Accessibility &accessibility, const PermissionsManager &permissions,
                       const Workspace &workspace, Clock &clock)
    : m_accessibility(accessibility), m_permissions(permissions), m_workspace(workspace), m_clock(clock)
{
}

QString FieldProbe::readOut(const std::optional<QString> &text)
{
    if (!text)
        return QStringLiteral("nicht lesbar");
    QString preview = text->left(kPreviewLength);
    preview.replace(QLatin1Char('\n'), QStringLiteral("⏎"));
    return QStringLiteral("lesbar, ") + QString::number(text->size()) + QStringLiteral(" Zeichen, beginnt mit „")
        + preview + QStringLiteral("…“");
}

QCoro::Task<> FieldProbe::run()
{
    note(QStringLiteral("Start. Klicken Sie jetzt in das Textfeld, das geprüft werden soll – ")
         + QString::number(countdown) + QStringLiteral(" Sekunden."));
    for (int remaining = countdown; remaining >= 1; --remaining) {
        if (remaining % 4 == 0)
            DiagnosticsLog::trace(kCategory, QStringLiteral("noch ") + QString::number(remaining) + QStringLiteral(" s…"));
        co_await m_clock.sleep(std::chrono::seconds(1));
    }

    if (!m_permissions.isAccessibilityTrusted()) {
        note(QStringLiteral("ERGEBNIS: Keine Bedienungshilfen-Freigabe. Ohne sie kann kein Feld gelesen werden."));
        co_return;
    }

    const AccessibilityValue focused =
        m_accessibility.attributeValue(m_accessibility.systemWide(), AccessibilityAttribute::focusedUIElement);
    const AccessibleElementRef element =
        focused.ok() ? focused.value.value<AccessibleElementRef>() : AccessibleElementRef{};
    if (!element) {
        note(QStringLiteral("ERGEBNIS: Kein fokussiertes Element (Fehlercode ") + QString::number(focused.error)
             + QStringLiteral(": ") + describeAccessibilityError(focused.error)
             + QStringLiteral(")."));
        co_return;
    }

    const std::optional<RunningApplication> frontmost = m_workspace.frontmostApplication();
    const QString application = frontmost && frontmost->localizedName && !frontmost->localizedName->isEmpty()
        ? *frontmost->localizedName
        : QStringLiteral("unbekannt");
    const auto read = [&](const QString &name) { return CorrectionWatcher::attribute(m_accessibility, element, name); };
    const QString dash = QStringLiteral("–");
    // The AT-SPI role as the toolkit names it, and the kind of text field the program sees in it.
    const QString role = stringOr(read(AccessibilityAttribute::roleName), dash);
    const QString subroleValue = stringOr(read(AccessibilityAttribute::subrole), dash);
    const QString subrole = subroleValue == AccessibilityRole::secureTextField ? QStringLiteral("Passwortfeld")
        : subroleValue == AccessibilityRole::searchField                     ? QStringLiteral("Suchfeld")
                                                                             : dash;
    const QVariant valueAttribute = read(AccessibilityAttribute::value);
    const std::optional<QString> value =
        valueAttribute.typeId() == QMetaType::QString ? std::optional<QString>(valueAttribute.toString()) : std::nullopt;
    const std::optional<QString> rangeText = CorrectionWatcher::stringByRange(m_accessibility, element);
    const QVariant countAttribute = read(AccessibilityAttribute::numberOfCharacters);
    bool countOk = false;
    const qint64 count = countAttribute.typeId() == QMetaType::QString ? 0 : countAttribute.toLongLong(&countOk);

    note(QStringLiteral("Programm: ") + application);
    note(QStringLiteral("Rolle: ") + role + QStringLiteral(", Unterrolle: ") + subrole);
    note(QStringLiteral("Zeichenzahl: ") + (countOk ? QString::number(count) : QStringLiteral("nicht angegeben")));
    note(QStringLiteral("AT-SPI-Text (ganzer Inhalt): ") + readOut(value));
    note(QStringLiteral("AT-SPI-Text (Bereich): ") + readOut(rangeText));

    if (value || rangeText) {
        note(QStringLiteral("ERGEBNIS: Feld ist lesbar. Die Korrekturbeobachtung funktioniert hier."));
    } else {
        note(QStringLiteral("ERGEBNIS: Feld gibt seinen Inhalt nicht heraus. In ") + application
             + QStringLiteral(" kann nicht mitgelernt werden; Begriffe lassen sich unter Einstellungen → "
                              "Fachwortschatz von Hand eintragen."));
    }
}
