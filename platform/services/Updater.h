#pragma once

#include "platform/core/Problem.h"
#include "platform/core/UpdateFeed.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

enum class UpdateChoice { install, dismiss };

// Whoever shows an update to the user. The updater reports each step of its work here, in the
// order the work proceeds, on the main thread, and waits for the closures it hands over where the
// user must choose. Each closure may be called at most once; dropping one unanswered is allowed.
class UpdaterDriver {
public:
    using Reply = std::function<void(UpdateChoice)>;
    using Action = std::function<void()>;
    using PermissionReply = std::function<void(bool automaticChecks)>;

    virtual ~UpdaterDriver() = default;

    virtual void permissionRequested(PermissionReply reply) = 0;
    virtual void userInitiatedCheckBegan(Action cancel) = 0;
    virtual void updateFound(const UpdateItem &item, Reply reply) = 0;
    virtual void releaseNotesLoaded() = 0;
    virtual void releaseNotesFailed(const QString &error) = 0;
    virtual void updateNotFound(const QString &error, Action acknowledge) = 0;
    virtual void updaterFailed(const QString &error, Action acknowledge) = 0;
    virtual void downloadBegan(Action cancel) = 0;
    virtual void downloadLengthKnown(quint64 length) = 0;
    virtual void downloadReceived(quint64 length) = 0;
    virtual void extractionBegan() = 0;
    virtual void extractionProgress(double fraction) = 0;
    virtual void readyToInstall(Reply reply) = 0;
    virtual void installing(bool terminated, Action retryTermination) = 0;
    virtual void installedAndRelaunched(Action acknowledge) = 0;
    virtual void bringForward() = 0;
    virtual void interactionEnded() = 0;
};

// The program's self-update: reads the feed, downloads, checks, installs and relaunches.
class Updater {
public:
    virtual ~Updater() = default;

    // No problem when it runs; else why it cannot (in German, for the log).
    virtual Problem start() = 0;
    virtual void setAutomaticallyChecks(bool on) = 0;
    virtual void checkInBackground() = 0;
    virtual void checkOnUsersBehalf() = 0;
    virtual bool updateInProgress() const = 0;
};

// Makes the updater that reports to the given driver; the driver outlives it.
using UpdaterMaker = std::function<std::unique_ptr<Updater>(UpdaterDriver &driver)>;
