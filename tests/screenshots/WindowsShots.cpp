#include "Shots.h"

#include "app/DictationHistory.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakePasteboard.h"
#include "platform/fakes/FakeRecordingPlayer.h"
#include "windows/HistoryModel.h"
#include "windows/HistoryView.h"

#include <QFile>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

using namespace std::chrono_literals;

// The history window over a store of its own in a temporary folder.
class HistoryShot final : public QWidget {
public:
    // `older` more dictations under the three, enough to need a vertical scroll bar.
    explicit HistoryShot(bool filled, bool selected, int older = 0)
    {
        for (int n = 1; n <= older; ++n) {
            m_history.record(QStringLiteral("Frühere Notiz Nummer %1 zum Betreuungsverfahren mit einer Zeile, die länger "
                                            "ist als die Spalte der Liste breit.").arg(n),
                             QStringLiteral("Kate"), QStringLiteral("Regelbasiert"));
            m_clock.advance(20min);
        }
        if (filled) {
            const QString audio = m_folder.path() + QStringLiteral("/rec.caf");
            QFile file(audio);
            if (file.open(QIODevice::WriteOnly))
                file.write("caff");
            file.close();
            m_history.record(QStringLiteral("Aktenvermerk: Telefonat mit der Betreuten am 05.03.2026. Sie wünscht einen "
                                            "Hausbesuch in der kommenden Woche."),
                             QStringLiteral("LibreOffice Writer"), QStringLiteral("Regelbasiert"), audio);
            m_clock.advance(47min);
            m_history.record(QStringLiteral("Sehr geehrte Damen und Herren,\n\nwir bitten Sie, den Betreuten in die Liste "
                                            "aufzunehmen.\n\nMit freundlichen Grüßen"),
                             QStringLiteral("Thunderbird"), QStringLiteral("Regelbasiert"));
            m_clock.advance(3h);
            m_history.record(QStringLiteral("§ 1814 BGB Voraussetzungen der Betreuung"), QStringLiteral("Kate"),
                             QStringLiteral("Roh"));
            if (selected)
                m_model.selection = m_history.entries().at(1);
        }
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new HistoryView(m_model, nullptr, this));
        resize(780, 520);
    }

private:
    QTemporaryDir m_folder;
    FakeClock m_clock{QDateTime(QDate(2026, 12, 18), QTime(9, 12), QTimeZone::systemTimeZone())};
    DictationHistory m_history{m_folder.path(), m_clock};
    FakePasteboard m_pasteboard;
    FakeRecordingPlayer m_player;
    HistoryModel m_model{m_history, m_pasteboard, m_player, m_clock};
};

const ShotRegistration shots({
    {QStringLiteral("history-empty"), [] { return std::make_unique<HistoryShot>(false, false); }},
    {QStringLiteral("history-list"), [] { return std::make_unique<HistoryShot>(true, false); }},
    {QStringLiteral("history-selected"), [] { return std::make_unique<HistoryShot>(true, true); }},
    {QStringLiteral("history-long-list"), [] { return std::make_unique<HistoryShot>(true, true, 30); }},
});

} // namespace

#include "legal/LegalCorpus.h"
#include "legal/LegalCorpusFormat.h"
#include "windows/LegalLookupModel.h"
#include "windows/LegalLookupView.h"

#include <QLineEdit>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

namespace {

// A corpus file without any law, as a build without the law documents embeds.
class EmptyCorpus {
public:
    EmptyCorpus()
    {
        QSaveFile file(path());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(LegalCorpusFormat::deflate(LegalCorpusFile{QStringLiteral("leer"), {}}.encode()).value());
            file.commit();
        }
    }
    LegalCorpus::Locations locations() const { return {m_folder.filePath(QStringLiteral("none")), path()}; }

private:
    QString path() const { return m_folder.filePath(QStringLiteral("LegalCorpus.deflate")); }
    QTemporaryDir m_folder;
};

// The law lookup window over the built-in corpus (or an empty one); with a query it searches and
// selects.
class LegalLookupShot final : public QWidget {
public:
    explicit LegalLookupShot(const QString &query, bool keepSelection, bool emptyCorpus = false)
        : m_corpus(emptyCorpus ? std::make_unique<LegalCorpus>(m_empty.locations()) : nullptr),
          m_model(m_corpus ? *m_corpus : LegalCorpus::shared(), m_pasteboard, m_clock,
                  {[] { return true; }, [](const QString &) {}})
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new LegalLookupView(m_model, nullptr, this));
        resize(820, 520);
        m_model.windowShown();
        while (m_model.summary().isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!query.isEmpty()) {
            m_model.setQuery(query);
            m_model.searchNow();
            while (m_model.searching())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!keepSelection)
                m_model.select(std::nullopt);
        }
    }

private:
    EmptyCorpus m_empty;
    std::unique_ptr<LegalCorpus> m_corpus;
    FakeClock m_clock;
    FakePasteboard m_pasteboard;
    LegalLookupModel m_model;
};

const ShotRegistration lawShots({
    {QStringLiteral("law-lookup-empty"), [] { return std::make_unique<LegalLookupShot>(QString(), false); }},
    {QStringLiteral("law-lookup-results"), [] { return std::make_unique<LegalLookupShot>(QStringLiteral("Betreuer"), false); }},
    {QStringLiteral("law-lookup-selected"), [] { return std::make_unique<LegalLookupShot>(QStringLiteral("1814 BGB"), true); }},
    {QStringLiteral("law-lookup-no-hit"), [] { return std::make_unique<LegalLookupShot>(QStringLiteral("zzzqqq"), true); }},
    {QStringLiteral("law-lookup-empty-corpus"),
     [] { return std::make_unique<LegalLookupShot>(QStringLiteral("1814 BGB"), true, true); }},
});

} // namespace

#include "app/AppSettings.h"
#include "platform/fakes/FakeAccessibility.h"
#include "platform/fakes/FakeLanguageModel.h"
#include "app/SpeechModelDownload.h"
#include "platform/fakes/FakeModelDownloader.h"
#include "DesktopReports.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/fakes/FakeSpeechModels.h"
#include "platform/fakes/FakeWorkspace.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "system/PermissionsManager.h"
#include "windows/OnboardingModel.h"
#include "windows/OnboardingView.h"

#include <QScrollArea>
#include <QTimer>

namespace {

// The set-up window with the permissions as a fresh machine has them, or all granted; with the
// clean-up mode local, the model server found or not; the speech step's model download in a phase.
class OnboardingShot final : public QWidget {
public:
    using DownloadStep = std::function<void(SpeechModelDownload &, FakeModelDownloader &, FakePermissions &)>;

    explicit OnboardingShot(bool granted, std::optional<LanguageModel::Availability> local = std::nullopt,
                            DownloadStep downloadStep = {})
    {
        if (local) {
            m_settings.cleanupMode = CleanupMode::local;
            m_languageModel.setAvailability(*local);
            m_languageModel.setModelName(QStringLiteral("qwen2.5:3b"));
        }
        if (granted) {
            m_permissions.microphone = AuthorizationStatus::authorized;
            m_permissions.speech = AuthorizationStatus::authorized;
        } else {
            // A fresh machine: no recognizer for German yet.
            m_accessibility.trusted = false;
            m_permissions.speech = AuthorizationStatus::denied;
            m_permissions.advice = QStringLiteral("Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert. Ein Whisper-Modell "
                              "(etwa ggml-small.bin) dafür gehört in den Ordner ~/.local/share/Quillmar/models/whisper, "
                              "dann in Einstellungen → Transkription „Whisper“ wählen.");
        }
        m_model = std::make_unique<OnboardingModel>(m_settings, m_manager, m_languageModel, &m_download);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new OnboardingView(*m_model, m_settings, m_workspace, this));
        setFixedSize(620, 720);
        m_showCleanup = local.has_value();
        m_showSpeech = bool(downloadStep);
        if (downloadStep)
            downloadStep(m_download, m_downloader, m_permissions);
    }

    // GNOME 43 as the program finds it: the needs it lacks beside the Accessibility step.
    void onGnome43()
    {
        m_model->hotkeyReports = HotkeyTrigger::Reports::pressOnly;
        m_model->readDesktopFrom([] { return DesktopReports::gnome43(); });
        m_scrollTo = QStringLiteral("onboardingDesktopGaps");
    }

    // sway without a tray bar: the window says how the program is reached.
    void onSwayWithoutTrayBar()
    {
        m_model->readDesktopFrom([] { return DesktopReports::swayWithoutTrayBar(); });
        m_scrollTo = QStringLiteral("onboardingDesktopGaps");
    }

    // KDE Plasma without the GlobalShortcuts portal: no route binds the hotkey, and the window says so.
    void onKdeWithoutShortcuts()
    {
        m_model->readDesktopFrom([] { return DesktopReports::kdePlasmaWithoutShortcuts(); });
        m_scrollTo = QStringLiteral("onboardingDesktopGaps");
    }

    // A desktop that reports only the hotkey's press (GNOME 43): the hotkey step says it toggles.
    void hotkeyToggles()
    {
        m_model->hotkeyReports = HotkeyTrigger::Reports::pressOnly;
        m_scrollTo = QStringLiteral("onboardingHotkey");
    }

protected:
    // The clean-up picker lies below the fold: scrolled to once the layout has settled.
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (!m_showCleanup && !m_showSpeech && m_scrollTo.isEmpty())
            return;
        const QString target = !m_scrollTo.isEmpty() ? m_scrollTo
                               : m_showCleanup       ? QStringLiteral("onboardingEffective")
                                                     : QStringLiteral("modelDownload");
        QTimer::singleShot(80, this, [this, target] {
            auto *scroll = findChild<QScrollArea *>();
            auto *notice = findChild<QWidget *>(target);
            if (scroll && notice)
                scroll->ensureWidgetVisible(notice, 0, 60);
        });
    }

private:
    MemorySettingsDomain m_domain;
    AppSettings m_settings{m_domain};
    FakePermissions m_permissions;
    FakeAccessibility m_accessibility;
    FakeWorkspace m_workspace;
    PermissionsManager m_manager{m_permissions, m_accessibility, m_workspace};
    FakeLanguageModel m_languageModel;
    FakeSpeechModels m_speechModels;
    FakeModelDownloader m_downloader;
    SpeechModelDownload m_download{m_downloader, m_speechModels, m_settings, SpeechModelDownload::Machine{9, 16'000'000'000}};
    std::unique_ptr<OnboardingModel> m_model;
    bool m_showCleanup = false;
    bool m_showSpeech = false;
    QString m_scrollTo;
};

const ShotRegistration onboardingShots({
    {QStringLiteral("onboarding-first-start"), [] { return std::make_unique<OnboardingShot>(false); }},
    {QStringLiteral("onboarding-all-granted"), [] { return std::make_unique<OnboardingShot>(true); }},
    {QStringLiteral("onboarding-hotkey-toggles"),
     [] {
         auto shot = std::make_unique<OnboardingShot>(true);
         shot->hotkeyToggles();
         return shot;
     }},
    {QStringLiteral("onboarding-desktop-gnome43"),
     [] {
         auto shot = std::make_unique<OnboardingShot>(true);
         shot->onGnome43();
         return shot;
     }},
    {QStringLiteral("onboarding-desktop-sway-no-tray"),
     [] {
         auto shot = std::make_unique<OnboardingShot>(true);
         shot->onSwayWithoutTrayBar();
         return shot;
     }},
    {QStringLiteral("onboarding-desktop-kde-no-hotkey"),
     [] {
         auto shot = std::make_unique<OnboardingShot>(true);
         shot->onKdeWithoutShortcuts();
         return shot;
     }},
    {QStringLiteral("onboarding-cleanup-local-no-server"),
     [] { return std::make_unique<OnboardingShot>(true, LanguageModel::Availability::unavailable); }},
    {QStringLiteral("onboarding-cleanup-local-ready"),
     [] { return std::make_unique<OnboardingShot>(true, LanguageModel::Availability::available); }},
    {QStringLiteral("onboarding-speech-download-choosing"),
     [] {
         return std::make_unique<OnboardingShot>(false, std::nullopt, [](SpeechModelDownload &d, FakeModelDownloader &, FakePermissions &) {
             d.offer();
         });
     }},
    {QStringLiteral("onboarding-speech-downloading"),
     [] {
         return std::make_unique<OnboardingShot>(false, std::nullopt,
                                                 [](SpeechModelDownload &d, FakeModelDownloader &fake, FakePermissions &) {
                                                     d.start();
                                                     fake.progress(61LL << 20, 142LL << 20);
                                                 });
     }},
    {QStringLiteral("onboarding-speech-download-done"),
     [] {
         return std::make_unique<OnboardingShot>(false, std::nullopt,
                                                 [](SpeechModelDownload &d, FakeModelDownloader &fake, FakePermissions &p) {
                                                     d.start();
                                                     p.speech = AuthorizationStatus::authorized;
                                                     fake.finish();
                                                 });
     }},
    {QStringLiteral("onboarding-speech-download-failed"),
     [] {
         return std::make_unique<OnboardingShot>(false, std::nullopt,
                                                 [](SpeechModelDownload &d, FakeModelDownloader &fake, FakePermissions &) {
                                                     d.start();
                                                     fake.finish(Problem::because(QStringLiteral(
                                                         "Zu wenig freier Speicher: Das Modell braucht 206 MiB, frei sind 80 MiB.")));
                                                 });
     }},
});

} // namespace
