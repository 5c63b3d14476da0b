#pragma once

#include "platform/linux/http/HttpExchange.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Problem.h"
#include "platform/core/UpdateFeed.h"
#include "platform/linux/update/UpdateArchiveLibarchive.h"
#include "platform/linux/update/UpdateInstallation.h"
#include "platform/services/Updater.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>

class QFile;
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

// The self-update of an installed copy: a feed over https whose items are signed (version, build,
// length, the archive's hash and the publication time) and checked before anything is downloaded;
// the newest item whose signature holds is chosen, only a newer version and build is offered, and
// a feed older than the newest one seen is refused. The download streams through the program's own
// HTTP exchange into a file in a staging folder beside the running version, held to its announced
// length; the installation's steps check and unpack it on a worker thread and switch the launcher
// atomically. Every redirect obeys the same address rule.
class UpdaterLinux final : public QObject, public Updater {
    Q_OBJECT
public:
    struct Setup {
        QUrl feed;
        QByteArray publicKey;
        QString executable; // the running program's file
        qint64 runningBuild = 0;
        int relaunchRetryMs = 500;
        UpdateArchiveLibarchive::Limits unpackLimits{};
        // Holds the latest publication time of a feed that was read; empty: nothing is remembered.
        QString seenFeedFile;
    };

    UpdaterLinux(UpdaterDriver &driver, Setup setup, UpdateRelaunch &relaunch);
    ~UpdaterLinux() override;

    Problem start() override;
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
    void feedArrived(const HttpResult &result);
    bool signatureHolds(const UpdateFeedItem &item) const;
    Problem refusalOf(const UpdateFeedItem &item) const;
    void download(const UpdateFeedItem &item);
    Problem archiveHead(const HttpAnswer &head) const;
    Problem archiveData(QByteArrayView piece);
    void archiveArrived(const HttpResult &result);
    void unpacked(const Problem &problem);
    void install();
    void terminate();
    void fail(const QString &message);
    void stopWork();
    // A new session: the closures handed out for the one before do nothing any more.
    void renewSession();
    std::function<void()> cancelling();

    UpdaterDriver &m_driver;
    Setup m_setup;
    UpdateRelaunch &m_relaunch;
    std::optional<UpdateInstallation> m_installation;
    HttpCall::Handle m_feedRequest;
    HttpCall::Handle m_archiveRequest;
    Session m_session = Session::none;
    QTimer *m_daily = nullptr;
    quint64 m_received = 0;
    std::optional<UpdateFeedItem> m_item;
    // Shared with the unpacking worker, which may outlive a cancelled session by one block.
    std::shared_ptr<QTemporaryDir> m_staging;
    std::unique_ptr<QFile> m_download;
    std::shared_ptr<std::atomic<bool>> m_stopUnpacking;
    // A child of the updater; let go with deleteLater, since it is dropped from its own signal.
    QFutureWatcher<Problem> *m_unpacking = nullptr;
    Lifetime m_lifetime;
    std::unique_ptr<Lifetime> m_sessionLifetime = std::make_unique<Lifetime>();
};
