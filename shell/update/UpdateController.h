#pragma once

#include "platform/core/Published.h"
#include "platform/services/Updater.h"

#include <QString>

#include <memory>
#include <optional>

class AppSettings;

// The program's update driver: turns the updater's reports into one published stage, which the
// update window shows, and asks for that window to be shown or hidden.
class UpdateController final : public UpdaterDriver {
public:
    struct Stage {
        enum class Kind { offered, working, failed, idle, checking, upToDate };
        Kind kind = Kind::idle;
        QString version;                // offered
        QString notes;                  // offered
        QString text;                   // working: the label; failed: the message
        std::optional<double> progress; // working

        static Stage idle() { return {}; }
        static Stage checking() { return {Kind::checking, {}, {}, {}, {}}; }
        static Stage upToDate() { return {Kind::upToDate, {}, {}, {}, {}}; }
        static Stage offered(QString version, QString notes)
        {
            return {Kind::offered, std::move(version), std::move(notes), {}, {}};
        }
        static Stage working(QString label, std::optional<double> progress = std::nullopt)
        {
            return {Kind::working, {}, {}, std::move(label), progress};
        }
        static Stage failed(QString message) { return {Kind::failed, {}, {}, std::move(message), {}}; }
        bool operator==(const Stage &) const = default;
    };

    // Without a maker, there is no updater: the program cannot update itself.
    explicit UpdateController(AppSettings &settings, UpdaterMaker makeUpdater = {});
    ~UpdateController() override;
    UpdateController(const UpdateController &) = delete;
    UpdateController &operator=(const UpdateController &) = delete;

    ChangeSignal changed;
    Published<Stage> stage{Stage::idle(), &changed};
    const QString &currentVersion() const { return m_currentVersion; }

    // The driver wants its window shown or hidden.
    Event<> presentRequested;
    Event<> dismissRequested;

    void start();
    void checkForUpdates();
    void installNow();
    void dismiss();
    bool hasUpdater() const { return m_updater != nullptr; }

    static QString plainNotes(const QString &html);

    // The updater's reports.
    void permissionRequested(PermissionReply reply) override;
    void userInitiatedCheckBegan(Action cancel) override;
    void updateFound(const UpdateItem &item, Reply reply) override;
    void releaseNotesLoaded() override;
    void releaseNotesFailed(const QString &error) override;
    void updateNotFound(const QString &error, Action acknowledge) override;
    void updaterFailed(const QString &error, Action acknowledge) override;
    void downloadBegan(Action cancel) override;
    void downloadLengthKnown(quint64 length) override;
    void downloadReceived(quint64 length) override;
    void extractionBegan() override;
    void extractionProgress(double fraction) override;
    void readyToInstall(Reply reply) override;
    void installing(bool terminated, Action retryTermination) override;
    void installedAndRelaunched(Action acknowledge) override;
    void bringForward() override;
    void interactionEnded() override;

private:
    void present() { presentRequested.fire(); }
    void hide() { dismissRequested.fire(); }
    // Whether an outcome is the user's to see: a check they started, or an install they chose.
    bool reportsToUser() const { return m_userInitiated || m_installChosen; }

    AppSettings &m_settings;
    UpdaterMaker m_makeUpdater;
    QString m_currentVersion;
    std::unique_ptr<Updater> m_updater;
    // Why there is no updater, once start() found out.
    QString m_unavailableReason;
    Subscription m_automaticChecks;
    bool m_userInitiated = false;
    bool m_installChosen = false;
    Reply m_updateChoice;
    Action m_cancelWork;
    quint64 m_expectedBytes = 0;
    quint64 m_receivedBytes = 0;
};
