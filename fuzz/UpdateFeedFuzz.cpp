// The update feed as the server (or whoever stands between) sends it: every item read, and each
// item written back as the publishing tool writes it reads as the same item again.
#include "FuzzSupport.h"

#include "platform/core/UpdateFeed.h"

#include <cstdlib>

QUILLMAR_FUZZ_SETUP

namespace {

QByteArray feedOf(const QByteArray &items)
{
    return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" xmlns:quillmar=\"" + UpdateFeed::feedNamespace.toUtf8()
        + "\"><channel><title>Quillmar</title>" + items + "</channel></rss>";
}

bool same(const UpdateFeedItem &a, const UpdateFeedItem &b)
{
    return a.item.version == b.item.version && a.item.buildNumber == b.item.buildNumber
        && a.item.displayVersion == b.item.displayVersion && a.item.description.value_or(QString()) == b.item.description.value_or(QString())
        && a.archive == b.archive && a.length == b.length && a.sha256 == b.sha256 && a.published == b.published
        && a.signature == b.signature;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto parsed = UpdateFeed::parse(FuzzSupport::bytes(data, size));
    const auto *items = std::get_if<std::vector<UpdateFeedItem>>(&parsed);
    if (!items)
        return 0;
    Q_UNUSED(UpdateFeed::newest(*items, 0));
    // Whatever the feed says, the newest accepted item is one of the accepted ones.
    const auto even = [](const UpdateFeedItem &item) { return item.length % 2 == 0; };
    if (const auto chosen = UpdateFeed::newest(*items, 0, even); chosen && !even(*chosen))
        std::abort();
    Q_UNUSED(UpdateFeed::freshness(UpdateFeed::latestPublication(*items, even), QDateTime::currentDateTimeUtc()));
    for (const UpdateFeedItem &item : *items) {
        Q_UNUSED(UpdateFeed::signedStatement(item));
        const auto again = UpdateFeed::parse(feedOf(UpdateFeed::itemXml(item)));
        const auto *back = std::get_if<std::vector<UpdateFeedItem>>(&again);
        if (!back || back->size() != 1 || !same(back->front(), item))
            std::abort();
    }
    return 0;
}
