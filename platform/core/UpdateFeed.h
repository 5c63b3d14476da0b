#pragma once

#include "platform/core/Problem.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

// A newer version the feed offers.
struct UpdateItem {
    QString version;        // the machine version ("1.4.0")
    QString buildNumber;    // compared with the running build
    QString displayVersion; // what the user reads ("1.4")
    std::optional<QString> description; // release notes, HTML
};

// One item of the update feed: the version it offers and the archive that carries it. The
// signature covers what decides (version, build, length, the archive's hash and the time of
// publication), so an old signed archive cannot be offered as a newer build, nor an old feed
// passed off as the current one; it is checked before anything is downloaded.
struct UpdateFeedItem {
    UpdateItem item;
    QUrl archive;
    quint64 length = 0;
    QByteArray sha256;    // of the archive, 32 bytes
    QDateTime published;  // UTC, whole seconds; invalid when the item names none
    QByteArray signature; // Ed25519, detached, of signedStatement(item)
};

// The update feed: RSS 2.0 whose items name their version, build, display version, release notes,
// publication time and the archive (address, length, SHA-256, signature) in our own namespace. No
// document type, no entities beyond XML's own. Feeds of the earlier formats (a signature of the
// archive alone, "edSignature", or an item signed without its publication time) are refused.
namespace UpdateFeed {

inline const QString feedNamespace = QStringLiteral("https://marrowgate.de/xmlns/quillmar-update");
// Larger feeds are refused before they are read.
inline constexpr qint64 maximumBytes = 1 << 20;

// Every complete item, in the feed's order; a German reason when the feed is unreadable.
std::variant<std::vector<UpdateFeedItem>, QString> parse(const QByteArray &xml);
using Accepted = std::function<bool(const UpdateFeedItem &)>;
// The item with the highest build above the running one among the accepted ones (all when no test
// is given), if any. With the signature as the test, a forged item of a higher build beside the
// genuine one cannot hide it.
std::optional<UpdateFeedItem> newest(const std::vector<UpdateFeedItem> &items, qint64 runningBuild,
                                     const Accepted &accepted = {});
// The latest publication time of the accepted items; invalid when no accepted item names one.
QDateTime latestPublication(const std::vector<UpdateFeedItem> &items, const Accepted &accepted);
// Whether a feed whose signed items were published up to `latest` may be used after one up to
// `seen` was: an older feed, or one without a signed item, could be a replay that hides a newer
// version. Anything goes while nothing was seen.
Problem freshness(const QDateTime &latest, const QDateTime &seen);
// The publication time as the feed and the signed statement write it: "2026-12-19T01:00:00Z".
QString publicationText(const QDateTime &time);
// That form and no other; an invalid time for anything else.
QDateTime readPublication(const QString &text);
// The item as the publishing tool writes it.
QByteArray itemXml(const UpdateFeedItem &item);
// The bytes the publisher signs for an item: its version, build, length, archive hash and
// publication time, one field a line. The display version and the notes decide nothing and are
// left out.
QByteArray signedStatement(const UpdateFeedItem &item);
// Whether a version name is newer than the running one, compared by their numbers ("1.10" > "1.9");
// a name without a leading number, or a running one without, never makes a newer one.
bool isNewer(const QString &candidate, const QString &running);

} // namespace UpdateFeed
