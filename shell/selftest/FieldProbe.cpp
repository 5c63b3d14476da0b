#include "shell/selftest/FieldProbe.h"

#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/Clock.h"
#include "platform/services/Accessibility.h"
#include "platform/services/Workspace.h"
#include "system/CorrectionWatcher.h"
#include "system/PermissionsManager.h"

namespace {

const QString kCategory = LogCategory::feldprobe;
constexpr qsizetype kPreviewLength = 24;

void note(const QString &message)
{
    DiagnosticsLog::note(kCategory, message);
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

    const AccessibilityResult<AccessibleElementRef> focused = m_accessibility.focusedElement();
    if (!focused || !*focused) {
        // A call that succeeded without an element reports code 0, as the log always did.
        const QString code = focused ? QStringLiteral("0: kein Fehler")
                                     : QString::number(logNumber(focused.error())) + QStringLiteral(": ")
                + describe(focused.error());
        note(QStringLiteral("ERGEBNIS: Kein fokussiertes Element (Fehlercode ") + code + QStringLiteral(")."));
        co_return;
    }
    const AccessibleElementRef &element = *focused;

    const std::optional<RunningApplication> frontmost = m_workspace.frontmostApplication();
    const QString application = frontmost && frontmost->localizedName && !frontmost->localizedName->isEmpty()
        ? *frontmost->localizedName
        : QStringLiteral("unbekannt");
    const QString dash = QStringLiteral("–");
    // The AT-SPI role as the toolkit names it, and the kind of text field the program sees in it.
    const QString role = m_accessibility.roleName(element).valueOr(dash);
    const AccessibleRole kind = m_accessibility.role(element).valueOr(AccessibleRole::unknown);
    const QString subrole = kind == AccessibleRole::passwordField ? QStringLiteral("Passwortfeld")
        : kind == AccessibleRole::searchField                     ? QStringLiteral("Suchfeld")
                                                                  : dash;
    const std::optional<QString> value = m_accessibility.text(element).asOptional();
    const std::optional<QString> rangeText = CorrectionWatcher::stringByRange(m_accessibility, element);
    const AccessibilityResult<qint64> count = m_accessibility.characterCount(element);

    note(QStringLiteral("Programm: ") + application);
    note(QStringLiteral("Rolle: ") + role + QStringLiteral(", Unterrolle: ") + subrole);
    note(QStringLiteral("Zeichenzahl: ") + (count ? QString::number(*count) : QStringLiteral("nicht angegeben")));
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
