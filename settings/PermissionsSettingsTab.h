#pragma once

#include "platform/core/Published.h"
#include "settings/PermissionsTabModel.h"

#include <QWidget>

#include <functional>
#include <vector>

class BrandNotice;
class ModelDownloadView;
class PermissionRow;
class QTimer;
class SectionHeading;
class SpeechModelDownload;

// Where the Permissions tab's speech row leads: the program's one model download (none in a build
// without whisper: then the desktop's settings and the hint), and the chosen engine, whose model
// folder the hint names.
struct SpeechModelWay {
    SpeechModelDownload *download = nullptr;
    std::function<TranscriptionEngine()> engine;
};

// The "Berechtigungen" section: the three permissions a dictation needs, read again every 1.5 s
// while the tab is on screen, each with the way into the desktop's settings while it is missing;
// below them what this desktop serves of each need.
class PermissionsSettingsTab final : public QWidget {
    Q_OBJECT
public:
    // Without a desktop report the tab shows the permissions alone.
    explicit PermissionsSettingsTab(PermissionsManager &permissions, std::function<DesktopReport()> desktopReport = {},
                                    SpeechModelWay speech = {}, QWidget *parent = nullptr);

    // Reads the three states and the desktop's needs again; the ticker's action.
    void refresh();
    bool isTicking() const;
    // What to do by hand after "Öffnen…" found no settings program; null while there is none.
    BrandNotice *hint() const { return m_hint; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    PermissionsTabModel::SpeechDownload speechDownload() const;
    void openPane(PermissionsManager::SettingsPane pane);

    PermissionsManager &m_permissions;
    SpeechModelWay m_speech;
    // The download's choice and progress under the speech row, while a model is missing or a
    // download runs or has just ended.
    ModelDownloadView *m_download = nullptr;
    std::vector<Subscription> m_subscriptions;
    std::function<DesktopReport()> m_desktopReport;
    std::vector<PermissionRow *> m_rows;
    SectionHeading *m_desktopHeading = nullptr;
    std::vector<PermissionRow *> m_needs;
    QTimer *m_ticker;
    BrandNotice *m_hint;
};
