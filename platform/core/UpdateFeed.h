#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QtGlobal>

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
// signature covers what decides (version, build, length and the archive's hash), so an old signed
// archive cannot be offered as a newer build; it is checked before anything is downloaded.
struct UpdateFeedItem {
    UpdateItem item;
    QUrl archive;
    quint64 length = 0;
    QByteArray sha256;    // of the archive, 32 bytes
    QByteArray signature; // Ed25519, detached, of signedStatement(item)
};

// The update feed: RSS 2.0 whose items name their version, build, display version, release notes
// and the archive (address, length, SHA-256, signature) in our own namespace. No document type, no
// entities beyond XML's own. Feeds of the earlier format (a signature of the archive alone,
// "edSignature") have no item signature: their items read as unsigned and are refused.
namespace UpdateFeed {

inline const QString feedNamespace = QStringLiteral("https://marrowgate.de/xmlns/quillmar-update");
// Larger feeds are refused before they are read.
inline constexpr qint64 maximumBytes = 1 << 20;

// Every complete item, in the feed's order; a German reason when the feed is unreadable.
std::variant<std::vector<UpdateFeedItem>, QString> parse(const QByteArray &xml);
// The item with the highest build above the running one, if any.
std::optional<UpdateFeedItem> newest(const std::vector<UpdateFeedItem> &items, qint64 runningBuild);
// The item as the publishing tool writes it.
QByteArray itemXml(const UpdateFeedItem &item);
// The bytes the publisher signs for an item: its version, build, length and archive hash, one
// field a line. The display version and the notes decide nothing and are left out.
QByteArray signedStatement(const UpdateFeedItem &item);
// Whether a version name is newer than the running one, compared by their numbers ("1.10" > "1.9");
// a name without a leading number, or a running one without, never makes a newer one.
bool isNewer(const QString &candidate, const QString &running);

} // namespace UpdateFeed
