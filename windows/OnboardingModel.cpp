#include "windows/OnboardingModel.h"

#include "app/AppSettings.h"
#include "app/SpeechModelDownload.h"
#include "base/Brand.h"
#include "platform/services/LanguageModel.h"
#include "system/TriggerHotkeys.h"
#include "text/EnhancementCoordinator.h"

#include <QStringList>

OnboardingModel::OnboardingModel(AppSettings &settings, PermissionsManager &permissions,
                                 LanguageModel &languageModel, SpeechModelDownload *download)
    : microphone(permissions.microphoneState(), &changed),
      speech(permissions.speechState(), &changed),
      accessibility(permissions.accessibilityState(), &changed), m_settings(settings),
      m_permissions(permissions), m_languageModel(languageModel), m_download(download)
{
    if (m_download) {
        // A model in place serves at once: the step turns green without waiting for the ticker.
        m_subscriptions.push_back(m_download->phase.subscribeToChanges([this](SpeechModelDownload::Phase phase) {
            if (phase == SpeechModelDownload::Phase::done)
                speech = m_permissions.speechState();
        }));
    }
}

OnboardingModel::~OnboardingModel() = default;

QString OnboardingModel::subtitle()
{
    return QStringLiteral("Sprachdiktat mit BGB und FamFG für die rechtliche Betreuung");
}

QString OnboardingModel::privacyHeading()
{
    return QStringLiteral("Alle Diktate bleiben ausnahmslos auf diesem Rechner");
}

QString OnboardingModel::privacyText()
{
    return QStringLiteral("Aufnahme, Spracherkennung und Textbereinigung laufen vollständig auf diesem Rechner. Kein "
                          "Konto, keine Anmeldung – auch die Gesetzestexte liegen vollständig in der App.");
}

QString OnboardingModel::privacyNotice()
{
    return QStringLiteral("Diktate bleiben ausnahmslos lokal. Es gibt keinen Modus, der diktierten Text irgendwohin "
                          "überträgt – Gesundheits-, Vermögens- und Verfahrensdaten Ihrer Klientinnen und Klienten "
                          "verlassen diesen Rechner nicht.");
}

QString OnboardingModel::networkSentence()
{
    return QStringLiteral("Netzverbindungen gibt es genau zwei, beide ohne Diktatinhalte: die Prüfung auf eine neue "
                          "Programmfassung (")
           + Brand::marrowURL().host() + QStringLiteral(") und die Gesetzesaktualisierung (")
           + QStringLiteral("www.gesetze-im-internet.de") + QStringLiteral("). Beide lassen sich abschalten. Dazu kommt "
                                                               "nur auf Ihren Wunsch der Download eines Sprachmodells (")
           + SpeechModelDownload::builtInOrigin().host() + QStringLiteral(").");
}

QString OnboardingModel::permissionHeading()
{
    return QStringLiteral("Drei Freigaben des Systems");
}

QString OnboardingModel::cleanupHeading()
{
    return QStringLiteral("Wie soll der diktierte Text aufbereitet werden?");
}

std::array<OnboardingModel::Step, 3> OnboardingModel::steps() const
{
    const auto button = [](PermissionState state, const QString &title) {
        return state == PermissionState::granted ? QString() : title;
    };
    const auto askOrOpen = [&](PermissionState state) {
        return button(state, state == PermissionState::notDetermined ? QStringLiteral("Erlauben")
                                                                     : QStringLiteral("Einstellungen öffnen"));
    };
    // Without a recognizer for the dictation language the step says what to install, and offers
    // the download unless the choice or the download already shows.
    const QString speechAdvice = isGranted(speech()) ? QString() : m_permissions.speechAdvice();
    const bool downloadBusy = m_download && (m_download->phase() == SpeechModelDownload::Phase::choosing
                                             || m_download->phase() == SpeechModelDownload::Phase::downloading);
    const QString speechButton = !m_download || isGranted(speech()) ? askOrOpen(speech())
                                 : downloadBusy                      ? QString()
                                                                     : QStringLiteral("Modell herunterladen…");
    return {{
        {1, QStringLiteral("Mikrofon"),
         hotkeyReports() == HotkeyTrigger::Reports::pressOnly
             ? QStringLiteral("Nimmt Ihr Diktat auf, bis Sie die Taste erneut drücken.")
             : QStringLiteral("Nimmt Ihr Diktat auf, solange Sie die Taste halten."),
         microphone(), askOrOpen(microphone())},
        {2, QStringLiteral("Spracherkennung"),
         speechAdvice.isEmpty() ? QStringLiteral("Wandelt die Aufnahme in Text – immer auf diesem Rechner, ohne Netzverbindung.")
                                : speechAdvice,
         speech(), speechButton},
        {3, QStringLiteral("Bedienungshilfen"),
         QStringLiteral("Um das Eingabefeld zu erkennen und zu prüfen, ob der fertige Text an der Cursorposition "
                        "angekommen ist – in Ihrer Aktenführung, in Word, im Browser. „Erlauben“ schaltet die "
                        "Bedienungshilfen (AT-SPI) für Ihre Sitzung ein."),
         accessibility(), button(accessibility(), QStringLiteral("Erlauben"))},
    }};
}

void OnboardingModel::pressStep(int number)
{
    const LifetimeToken alive = m_lifetime.token();
    switch (number) {
    case 1:
        if (microphone() == PermissionState::notDetermined) {
            m_permissions.requestMicrophone([this, alive](bool granted) {
                if (alive)
                    microphone = granted ? PermissionState::granted : PermissionState::denied;
            });
        } else {
            open(PermissionsManager::SettingsPane::microphone);
        }
        break;
    case 2:
        if (m_download && !isGranted(speech())) {
            m_download->offer();
        } else if (speech() == PermissionState::notDetermined) {
            m_permissions.requestSpeech([this, alive](bool granted) {
                if (alive)
                    speech = granted ? PermissionState::granted : PermissionState::denied;
            });
        } else {
            open(PermissionsManager::SettingsPane::speech);
        }
        break;
    case 3:
        // On Linux asking is what enables the accessibility bus; only when that did not help is
        // there anything to open.
        if (m_permissions.requestAccessibility())
            accessibility = PermissionState::granted;
        else
            open(PermissionsManager::SettingsPane::accessibility);
        break;
    default:
        break;
    }
}

void OnboardingModel::open(PermissionsManager::SettingsPane pane)
{
    if (m_permissions.openSystemSettings(pane))
        hint = std::nullopt;
    else
        hint = PermissionsManager::settingsHint(pane, m_settings.engine());
}

void OnboardingModel::refresh()
{
    microphone = m_permissions.microphoneState();
    speech = m_permissions.speechState();
    accessibility = m_permissions.accessibilityState();
    if (m_desktopSource)
        desktop = m_desktopSource();
}

void OnboardingModel::readDesktopFrom(std::function<DesktopReport()> source)
{
    m_desktopSource = std::move(source);
    if (m_desktopSource)
        desktop = m_desktopSource();
}

QString OnboardingModel::desktopGaps() const
{
    QStringList lines;
    for (const DesktopReport::Need &need : desktop().needs) {
        // The Accessibility step offers field reading and the hotkey hint says how the key works
        // here; a need served in full has nothing to say.
        if (need.name == DesktopReport::fieldReading || (need.isServed() && need.missing.isEmpty())
            || (need.isServed() && need.name == DesktopReport::hotkey))
            continue;
        lines << QStringLiteral("• ") + need.name
                     + (need.missing.isEmpty() ? QString() : QStringLiteral(": ") + need.missing);
    }
    if (lines.isEmpty())
        return {};
    return QStringLiteral("Was auf ") + desktop().desktop + QStringLiteral(" fehlt:\n") + lines.join(QLatin1Char('\n'));
}

bool OnboardingModel::showsDownload() const
{
    return m_download && (!isGranted(speech()) || m_download->phase() != SpeechModelDownload::Phase::idle);
}

bool OnboardingModel::allGranted() const
{
    return isGranted(microphone()) && isGranted(speech()) && isGranted(accessibility());
}

QList<CleanupMode> OnboardingModel::cleanupModes() const
{
    return {CleanupMode::rules, CleanupMode::local, CleanupMode::none};
}

CleanupMode OnboardingModel::cleanupMode() const
{
    return m_settings.cleanupMode();
}

void OnboardingModel::chooseCleanupMode(CleanupMode mode)
{
    m_settings.cleanupMode = mode;
    m_settings.hasChosenCleanupMode = true;
    lookForModel();
}

void OnboardingModel::lookForModel()
{
    if (usesModel(m_settings.cleanupMode()))
        m_languageModel.refreshAvailability();
}

Subscription OnboardingModel::subscribeModelAnswers(std::function<void()> changed)
{
    return m_languageModel.probed.subscribe(std::move(changed));
}

QString OnboardingModel::cleanupSummary() const
{
    return shortSummary(m_settings.cleanupMode());
}

QString OnboardingModel::effectiveCleanup() const
{
    return EnhancementCoordinator::effectiveDescription(m_settings.cleanupMode(), m_languageModel);
}

QString OnboardingModel::hotkeyHint() const
{
    const QString note = holdUnavailableNote(hotkeyReports());
    QString name = hotkeyName();
    if (!note.isEmpty()) {
        // The names end in "halten", which this desktop does not offer.
        const QString hold = QStringLiteral(" halten");
        if (name.endsWith(hold))
            name.chop(hold.size());
        return QStringLiteral("Diktieren: <b>") + name.toHtmlEscaped()
            + QStringLiteral("</b> drücken, sprechen, erneut drücken. ") + note.toHtmlEscaped();
    }
    return QStringLiteral("Diktieren: <b>") + name.toHtmlEscaped()
        + QStringLiteral("</b>, sprechen, loslassen. Änderbar in den Einstellungen.");
}

QString OnboardingModel::hotkeyName() const
{
    return m_settings.hotkey().displayName();
}

QString OnboardingModel::footerWarning() const
{
    return allGranted() ? QString() : QStringLiteral("Noch nicht alle Freigaben erteilt");
}

QString OnboardingModel::finishTitle() const
{
    return allGranted() ? QStringLiteral("Fertig") : QStringLiteral("Später");
}
