#include "Shots.h"

#include "app/AppSettings.h"
#include "app/DictationController.h"
#include "app/UsageStatistics.h"
#include "legal/LegalUpdateService.h"
#include "platform/fakes/FakeAccessibility.h"
#include "platform/fakes/FakeHttpClient.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/fakes/FakeWorkspace.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "shell/DictationControllerLink.h"
#include "shell/FakeDictationController.h"
#include "shell/overlay/OverlayView.h"
#include "shell/tray/StatusItemController.h"
#include "shell/coordinator/WindowCoordinator.h"
#include "system/PermissionsManager.h"

#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The overlay card on a plain desktop-grey ground, with the models it reads kept alive.
class OverlayShot final : public QWidget {
public:
    explicit OverlayShot(const std::function<void(FakeDictationController &)> &arrange)
    {
        arrange(controller);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(new OverlayView(*link, settings, this));
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(96, 104, 112)); }

private:
    FakeDictationController controller;
    std::unique_ptr<DictationControllerLink> link = makeDictationControllerLink(controller);
    MemorySettingsDomain domain;
    AppSettings settings{domain};
};

std::unique_ptr<QWidget> overlay(std::function<void(FakeDictationController &)> arrange)
{
    return std::make_unique<OverlayShot>(arrange);
}

// The tray item's menu as the tray host shows it, rendered as a widget.
class TrayMenuShot final : public QWidget {
public:
    explicit TrayMenuShot(HotkeyUse use = HotkeyUse::held)
    {
        // Before the menu is made: an embedded menu keeps the width of its first rows.
        controller.hotkeyUse = use;
        status = std::make_unique<StatusItemController>(*link, settings, windows, permissions);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        QMenu &menu = status->menu();
        // A menu is a popup; embedded here it draws the same rows.
        menu.setWindowFlags(Qt::Widget);
        menu.setParent(this);
        layout->addWidget(&menu);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    ~TrayMenuShot() override { status->menu().setParent(nullptr); }

private:
    MemorySettingsDomain domain;
    AppSettings settings{domain};
    UsageStatistics statistics{domain};
    FakeHttpClient http;
    LegalUpdateService legalUpdates{settings, http};
    FakeClock clock;
    FakeWorkspace workspace;
    FakeAccessibility accessibility;
    FakePermissions permissionStore;
    PermissionsManager permissions{permissionStore, accessibility, workspace};
    FakeDictationController controller;
    std::unique_ptr<DictationControllerLink> link = makeDictationControllerLink(controller);
    WindowCoordinator windows{settings, statistics, legalUpdates, workspace, clock};
    std::unique_ptr<StatusItemController> status;
};

const QString kNoGermanModel = QStringLiteral(
    "Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert. Ein Whisper-Modell dafür lädt "
    "„Modell herunterladen…“ in Einstellungen → Transkription; von Hand gehört eine Datei wie ggml-small.bin in den "
    "Ordner ~/.local/share/Quillmar/models/whisper, dann dort „Whisper“ wählen. Ein PocketSphinx-Sprachmodell dafür "
    "gehört in den Ordner "
    "~/.local/share/Quillmar/models/de-DE.");

const ShotRegistration shots({
    {QStringLiteral("overlay-error-no-german-model"),
     [] { return overlay([](FakeDictationController &c) { c.phase = DictationPhase::error(kNoGermanModel); }); }},
    {QStringLiteral("overlay-error-no-accessibility"),
     [] {
         return overlay([](FakeDictationController &c) {
             c.phase = DictationPhase::error(QStringLiteral("Ohne Bedienungshilfen-Berechtigung kann nicht eingefügt werden."));
         });
     }},
    {QStringLiteral("overlay-recording-long-subtitle"),
     [] {
         return overlay([](FakeDictationController &c) {
             c.phase = DictationPhase::recording();
             c.effectiveStyle = EffectiveStyle{WritingStyle::aktenstil, true,
                                                               QStringLiteral("Betreuer-Modus · allgemeine Vorgabe für alle Programme")};
             c.elapsedDescription = QStringLiteral("0:07");
             c.recordedSeconds = 7.4;
             c.inputLevel = 0.4f;
             c.livePartialText = QStringLiteral("sehr geehrte damen und herren");
         });
     }},
    {QStringLiteral("overlay-recording-hotkey-inactive"),
     [] {
         return overlay([](FakeDictationController &c) {
             c.phase = DictationPhase::recording();
             c.hotkeyBlocked = true;
             c.elapsedDescription = QStringLiteral("0:03");
             c.recordedSeconds = 3.1;
             c.inputLevel = 0.5f;
         });
     }},
    // GNOME 43: the key toggles, so a second press ends the dictation.
    {QStringLiteral("overlay-recording-toggling"),
     [] {
         return overlay([](FakeDictationController &c) {
             c.hotkeyUse = HotkeyUse::toggled;
             c.phase = DictationPhase::recording();
             c.elapsedDescription = QStringLiteral("0:04");
             c.recordedSeconds = 4.2;
             c.inputLevel = 0.5f;
         });
     }},
    {QStringLiteral("overlay-recording-into-a-program"),
     [] {
         return overlay([](FakeDictationController &c) {
             c.phase = DictationPhase::recording();
             c.context = DictationContext{QStringLiteral("LibreOffice Writer"), QStringLiteral("libreoffice-writer"),
                                          DictationContext::FieldKind::multiLine};
             c.elapsedDescription = QStringLiteral("0:12");
             c.recordedSeconds = 12.3;
             c.inputLevel = 0.7f;
             c.livePartialText = QStringLiteral("der betreute wurde heute besucht");
         });
     }},
    {QStringLiteral("overlay-inserting-after-polish-fallback"),
     [] {
         return overlay([](FakeDictationController &c) {
             c.phase = DictationPhase::inserting();
             c.polishFallbackLine = DictationController::polishFallbackText;
             c.livePartialText = QStringLiteral("der betreute wurde heute besucht");
         });
     }},
    // After the key's release, while the recognizer finishes the text (at most its bound).
    {QStringLiteral("overlay-transcribing-finishing"),
     [] {
         return overlay([](FakeDictationController &c) {
             c.phase = DictationPhase::transcribing();
             c.livePartialText = QStringLiteral("der betreute wurde heute besucht und");
         });
     }},
    // No text came of the recording: it lies in the rescue folder, and the overlay says so.
    {QStringLiteral("overlay-error-too-slow-recording-kept"),
     [] {
         return overlay([](FakeDictationController &c) {
             c.recordingRescued = true;
             c.phase = DictationPhase::error(QStringLiteral("Die Erkennung hat zu lange gebraucht"));
         });
     }},
    {QStringLiteral("overlay-error-recognizer-failed-recording-kept"),
     [] {
         return overlay([](FakeDictationController &c) {
             c.recordingRescued = true;
             c.phase = DictationPhase::error(QStringLiteral(
                 "Transkription fehlgeschlagen: Für das Whisper-Modell „ggml-small“ reicht der Arbeitsspeicher gerade nicht."));
         });
     }},
    {QStringLiteral("tray-menu"), [] { return std::make_unique<TrayMenuShot>(); }},
    // GNOME 43: each press of the key starts or ends the dictation.
    {QStringLiteral("tray-menu-toggling"), [] { return std::make_unique<TrayMenuShot>(HotkeyUse::toggled); }},
});

} // namespace
