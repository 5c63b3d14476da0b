#pragma once

#include <QString>

#include <functional>
#include <optional>

// Unpacks an update archive (.tar.xz or .tar.gz of one version folder) with libarchive. Only
// folders, plain files and links that stay inside the destination are written; an absolute path,
// a "..", a hard link, a device or a link leading out fails the whole archive.
namespace UpdateArchiveLibarchive {

// Unpacks into the destination folder, which must exist and be empty. The progress is the share
// of the archive read, from 0 to 1. Nothing when done; else a German reason (the destination may
// then hold a part and is the caller's to remove).
std::optional<QString> extract(const QString &archivePath, const QString &destination,
                               const std::function<void(double)> &progress = {});

} // namespace UpdateArchiveLibarchive
