#pragma once

#include "platform/core/Problem.h"

#include <QString>

#include <atomic>
#include <functional>

// Unpacks an update archive (.tar.xz or .tar.gz of one version folder) with libarchive. Only
// folders, plain files and links that stay inside the destination are written; an absolute path,
// a "..", a hard link, a device, a link leading out, an entry below a link, or an archive that
// unpacks to more than the limits fails the whole archive. Runs on any thread.
namespace UpdateArchiveLibarchive {

struct Limits {
    // A few times a real version folder (one program file and an icon, under 100 MB even when
    // built for debugging): more is a bomb.
    quint64 bytes = quint64(512) << 20;
    int entries = 10000;
};

// Unpacks into the destination folder, which must exist and be empty. The progress is the share
// of the archive read, from 0 to 1, called on the unpacking thread. A set `stop` ends the work at
// the next block. No problem when done; else its German reason (the destination may then hold a
// part and is the caller's to remove).
Problem extract(const QString &archivePath, const QString &destination, const std::function<void(double)> &progress = {},
                Limits limits = {}, const std::atomic<bool> *stop = nullptr);

} // namespace UpdateArchiveLibarchive
