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

// One item of the update feed: the version it offers and the signed archive that carries it.
struct UpdateFeedItem {
    UpdateItem item;
    QUrl archive;
    quint64 length = 0;
    QByteArray signature; // Ed25519, detached, of the whole archive
};

// The update feed: RSS 2.0 whose items name their version, build, display version, release notes
// and the archive in our own namespace. No document type, no entities beyond XML's own.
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

} // namespace UpdateFeed
