#pragma once

#include "platform/services/DesktopReport.h"
#include "system/PermissionState.h"
#include "system/PermissionsManager.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The three rows of the Permissions tab. The tab never asks for a permission itself; a missing
// one offers the way into the desktop's settings.
struct PermissionsTabModel {
    static constexpr std::chrono::milliseconds refreshInterval{1500};

    struct Row {
        QString title;
        QString detail;
        PermissionState state = PermissionState::notDetermined;
        PermissionsManager::SettingsPane pane = PermissionsManager::SettingsPane::microphone;
        // "Öffnen…", or "Modell herunterladen…" for speech where the program downloads models;
        // empty while the download's own view shows.
        QString button = openTitle;
        bool showsOpenButton() const { return !isGranted(state) && !button.isEmpty(); }
        bool operator==(const Row &) const = default;
    };
    static inline const QString openTitle = QStringLiteral("Öffnen…");
    static inline const QString downloadTitle = QStringLiteral("Modell herunterladen…");

    // Where the speech row leads: the model download (whose choice or progress may show), or the
    // desktop's settings and the hint after them.
    struct SpeechDownload {
        bool offered = false;
        bool busy = false; // the choice or the progress shows
    };

    // One need of this desktop below the permissions: served or not, never with a button (no
    // settings page grants a route the desktop lacks).
    struct NeedRow {
        QString title;
        QString detail;
        bool served = false;
        bool operator==(const NeedRow &) const = default;
    };

    static QList<Row> rows(PermissionState microphone, PermissionState speech, PermissionState accessibility);
    // "Dieser Desktop: KDE Plasma (Wayland)".
    static QString desktopHeading(const DesktopReport &report);
    // The route serving each need, or what is missing.
    static QList<NeedRow> needRows(const DesktopReport &report);
    // Read in the order microphone, speech, Accessibility.
    static QList<Row> rows(const PermissionsManager &permissions);
    static QList<Row> rows(const PermissionsManager &permissions, SpeechDownload download);
    // After "Öffnen…": nothing when the desktop's settings opened, else what to do by hand, so a
    // press is never silently lost where the desktop has no settings program; for speech, where
    // the chosen engine looks for its model.
    static std::optional<QString> hintAfterOpening(bool opened, PermissionsManager::SettingsPane pane,
                                                   TranscriptionEngine engine = TranscriptionEngine::pocketSphinx);
};
