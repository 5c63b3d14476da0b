#pragma once

#include "platform/core/UpdateFeed.h"
#include "platform/services/Updater.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryDir;
class QTimer;

// What the updater needs of the program to hand over to the new version.
class UpdateRelaunch {
public:
    virtual ~UpdateRelaunch() = default;
    // False while a dictation still runs: the updater asks again a little later.
    virtual bool mayQuitNow() = 0;
    // Quits through the program's own shutdown and starts the launcher once this copy is gone.
    virtual void quitAndStart(const QString &launcher) = 0;
};

// Where an installed copy lives: <prefix>/lib/quillmar/<version>/bin/quillmar, started through
// the link <prefix>/bin/quillmar that names the current version.
struct UpdateInstallation {
    QString versionsFolder; // <prefix>/lib/quillmar
    QString version;        // the running version's folder name
    QString launcher;       // <prefix>/bin/quillmar

    // The installation the program runs from; a German reason when it runs from elsewhere.
    static std::variant<UpdateInstallation, QString> of(const QString &executable);
    QString executableOf(const QString &versionName) const;
    // The link's target, relative, as the installation writes it.
    static QString launcherTarget(const QString &versionName);
};

// The self-update of an installed copy: a signed feed over https, a download checked against its
// announced length and its Ed25519 signature before anything is unpacked, an unpacked version
// folder beside the running one, and the launcher switched atomically.
class UpdaterLinux final : public QObject, public Updater {
    Q_OBJECT
public:
    struct Setup {
        QUrl feed;
        QByteArray publicKey;
        QString executable; // the running program's file
        qint64 runningBuild = 0;
        int relaunchRetryMs = 500;
    };

    UpdaterLinux(UpdaterDriver &driver, Setup setup, UpdateRelaunch &relaunch);
    ~UpdaterLinux() override;

    std::optional<QString> start() override;
    // On: a quiet check once a day while the program runs (the launch check is the driver's).
    void setAutomaticallyChecks(bool on) override;
    void checkInBackground() override { check(false); }
    void checkOnUsersBehalf() override { check(true); }
    bool updateInProgress() const override { return m_session != Session::none; }

    // Only https, or plain http to this machine (the tests' own server).
    static bool acceptable(const QUrl &url);
    // Larger archives are refused before their download.
    static constexpr quint64 maximumArchiveBytes = quint64(1) << 30;

private:
    enum class Session { none, checking, offered, downloading, unpacking, ready, installing };

    void check(bool userInitiated);
    void feedArrived();
    void download(const UpdateFeedItem &item);
    void archiveData();
    void archiveArrived();
    void install();
    void terminate();
    void fail(const QString &message);
    void stopWork();
    // Each session has its number: a closure of an older one does nothing.
    std::function<void()> cancelling();

    UpdaterDriver &m_driver;
    Setup m_setup;
    UpdateRelaunch &m_relaunch;
    std::optional<UpdateInstallation> m_installation;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_reply;
    Session m_session = Session::none;
    quint64 m_generation = 0;
    QTimer *m_daily = nullptr;
    QByteArray m_received;
    std::optional<UpdateFeedItem> m_item;
    std::unique_ptr<QTemporaryDir> m_staging;
};
