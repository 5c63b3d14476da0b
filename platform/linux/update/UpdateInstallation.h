#pragma once

#include "platform/core/Problem.h"
#include "platform/linux/update/UpdateArchiveLibarchive.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <variant>

class QTemporaryDir;

// Where an installed copy lives: <prefix>/lib/quillmar/<version>/bin/quillmar, started through
// the link <prefix>/bin/quillmar that names the current version. And the steps that put a new
// version there, each on the file system alone: the updater brings the archive, these do the rest.
struct UpdateInstallation {
    QString versionsFolder; // <prefix>/lib/quillmar
    QString version;        // the running version's folder name
    QString launcher;       // <prefix>/bin/quillmar

    // In a staging folder: the downloaded archive, and the folder it is unpacked into.
    static inline const QString downloadName = QStringLiteral("archive");
    static inline const QString unpackedName = QStringLiteral("unpacked");

    // The installation the program runs from; a German reason when it runs from elsewhere.
    static std::variant<UpdateInstallation, QString> of(const QString &executable);
    QString executableOf(const QString &versionName) const;
    // The link's target, relative, as the installation writes it.
    static QString launcherTarget(const QString &versionName);
    // A name that may become a folder beside the others.
    static bool safeVersionName(const QString &name);

    // At start: the version this one replaced goes once this one has run, and what an unfinished
    // update left behind goes too.
    void tidy() const;
    // A new staging folder beside the versions (on the same file system, so the version folder
    // moves by a rename); null when none can be made.
    std::shared_ptr<QTemporaryDir> stage() const;
    // The downloaded archive in the staging folder against its signed length and hash, block by
    // block, then unpacked within the limits. Runs on any thread; a set `stop` ends it.
    static Problem unpack(const QString &staging, quint64 length, const QByteArray &sha256,
                          UpdateArchiveLibarchive::Limits limits, const std::function<void(double)> &progress,
                          const std::atomic<bool> &stop);
    // What was unpacked is exactly the version's folder with its program.
    static Problem checkUnpacked(const QString &staging, const QString &version);
    // Moves the unpacked version beside the running one, notes the running one for removal at the
    // next start and switches the launcher to the new one by one rename. On a problem the
    // installation is as it was.
    Problem swapIn(const QString &staging, const QString &newVersion) const;
};
