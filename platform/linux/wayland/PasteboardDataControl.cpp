#include "platform/linux/wayland/PasteboardDataControl.h"

#include "platform/linux/wayland/BoundedPipeReader.h"
#include "platform/linux/wayland/ClipboardTextTypes.h"
#include "platform/linux/wayland/PipeWriter.h"
#include "platform/core/UniqueFd.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandProxy.h"

#include <wayland-client.h>
#include <wlr-data-control-unstable-v1-client-protocol.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace {

constexpr char managerInterface[] = "zwlr_data_control_manager_v1";

using OfferProxy = WaylandProxy<zwlr_data_control_offer_v1, zwlr_data_control_offer_v1_destroy>;
using SourceProxy = WaylandProxy<zwlr_data_control_source_v1, zwlr_data_control_source_v1_destroy>;

} // namespace

struct PasteboardDataControl::Device {
    // What another program offers.
    struct Offer {
        OfferProxy proxy;
        QStringList types;
        // A source that let one read run out of time is not asked again for this offer.
        bool unresponsive = false;
    };
    // What we offer.
    struct Source {
        SourceProxy proxy;
        QStringList types;
        PasteboardItem item;
    };

    explicit Device(WaylandDisplay &display) : display(display) {}

    WaylandDisplay &display;
    WaylandProxy<wl_seat, wl_seat_destroy> seat;
    WaylandProxy<zwlr_data_control_manager_v1, zwlr_data_control_manager_v1_destroy> manager;
    WaylandProxy<zwlr_data_control_device_v1, zwlr_data_control_device_v1_destroy> device;
    // Offers announced and not yet made the selection, by proxy.
    std::map<zwlr_data_control_offer_v1 *, std::unique_ptr<Offer>> announced;
    std::unique_ptr<Offer> selection;
    std::unique_ptr<Source> source;
    bool finished = false;
    // The writers of pastes still being read; they end with us.
    QObject writers;

    void set(std::unique_ptr<Source> next);

    static void offerType(void *data, zwlr_data_control_offer_v1 *proxy, const char *type)
    {
        auto *self = static_cast<Device *>(data);
        if (auto found = self->announced.find(proxy); found != self->announced.end())
            found->second->types.append(QString::fromUtf8(type));
    }
    static constexpr zwlr_data_control_offer_v1_listener offerListener{&offerType};

    static void dataOffer(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *proxy)
    {
        auto *self = static_cast<Device *>(data);
        auto offer = std::make_unique<Offer>();
        offer->proxy.reset(proxy);
        zwlr_data_control_offer_v1_add_listener(proxy, &offerListener, self);
        self->announced[proxy] = std::move(offer);
    }
    static void selectionChanged(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *proxy)
    {
        auto *self = static_cast<Device *>(data);
        self->selection.reset();
        if (auto found = self->announced.find(proxy); proxy && found != self->announced.end()) {
            self->selection = std::move(found->second);
            self->announced.erase(found);
        }
        // Offers never made the selection are of no further use.
        self->announced.clear();
    }
    static void deviceFinished(void *data, zwlr_data_control_device_v1 *)
    {
        auto *self = static_cast<Device *>(data);
        self->finished = true;
        self->selection.reset();
        self->announced.clear();
    }
    static constexpr zwlr_data_control_device_v1_listener deviceListener{&dataOffer, &selectionChanged,
                                                                         &deviceFinished};

    static void send(void *data, zwlr_data_control_source_v1 *proxy, const char *type, std::int32_t fd)
    {
        auto *self = static_cast<Device *>(data);
        UniqueFd pipe(fd);
        if (!self->source || self->source->proxy.get() != proxy)
            return;
        const auto found = self->source->item.find(QString::fromUtf8(type));
        if (found == self->source->item.end())
            return;
        auto *writer = new PipeWriter(std::move(pipe), found->second, sendBound, &self->writers);
        QObject::connect(writer, &PipeWriter::done, writer, &QObject::deleteLater);
        writer->start();
    }
    static void cancelled(void *data, zwlr_data_control_source_v1 *proxy)
    {
        auto *self = static_cast<Device *>(data);
        if (self->source && self->source->proxy.get() == proxy)
            self->source.reset();
    }
    static constexpr zwlr_data_control_source_v1_listener sourceListener{&send, &cancelled};
};

void PasteboardDataControl::Device::set(std::unique_ptr<Source> next)
{
    if (next) {
        next->proxy.reset(zwlr_data_control_manager_v1_create_data_source(manager.get()));
        zwlr_data_control_source_v1_add_listener(next->proxy.get(), &sourceListener, this);
        for (const QString &type : next->types)
            zwlr_data_control_source_v1_offer(next->proxy.get(), type.toUtf8().constData());
    }
    zwlr_data_control_device_v1_set_selection(device.get(), next ? next->proxy.get() : nullptr);
    // The compositor cancels the source it replaces; ours is simply dropped now.
    source = std::move(next);
    display.flush();
}

PasteboardDataControl::PasteboardDataControl(WaylandDisplay &display) : m_display(display) {}

PasteboardDataControl::~PasteboardDataControl() = default;

Problem PasteboardDataControl::open()
{
    if (m_device)
        return Problem::none();
    if (!m_display.isOpen())
        return Problem::because(QStringLiteral("Keine Wayland-Verbindung für die Zwischenablage."));
    if (!m_display.offers(managerInterface))
        return Problem::because(QStringLiteral("Der Compositor gibt keinen Zugriff auf die Zwischenablage (wlr-data-control fehlt)."));
    auto device = std::make_unique<Device>(m_display);
    device->seat.reset(static_cast<wl_seat *>(m_display.bind(&wl_seat_interface, 1)));
    device->manager.reset(
        static_cast<zwlr_data_control_manager_v1 *>(m_display.bind(&zwlr_data_control_manager_v1_interface, 1)));
    if (!device->seat || !device->manager)
        return Problem::because(QStringLiteral("Der Compositor bietet keinen Sitz für die Zwischenablage an."));
    device->device.reset(zwlr_data_control_manager_v1_get_data_device(device->manager.get(), device->seat.get()));
    zwlr_data_control_device_v1_add_listener(device->device.get(), &Device::deviceListener, device.get());
    // The first selection event comes right after the device is made.
    if (const Problem problem = m_display.roundtrip())
        return problem;
    m_device = std::move(device);
    return Problem::none();
}

bool PasteboardDataControl::isOpen() const
{
    return m_device && !m_device->finished && m_display.isOpen();
}

bool PasteboardDataControl::isAvailable() const
{
    if (m_device)
        return isOpen();
    return m_display.isOpen() && m_display.offers(managerInterface) && m_display.offers("wl_seat");
}

std::vector<QStringList> PasteboardDataControl::itemTypes() const
{
    // A selection another program set a moment ago may still wait in the socket.
    if (isOpen())
        m_display.dispatchFor(std::chrono::milliseconds(0));
    if (!isOpen())
        return {};
    if (m_device->source)
        return {m_device->source->types};
    if (m_device->selection && !m_device->selection->types.isEmpty())
        return {m_device->selection->types};
    return {};
}

std::optional<QByteArray> PasteboardDataControl::data(int item, const QString &type) const
{
    PasteboardRead read = this->read(item, type, {});
    if (read.ending != PasteboardRead::Ending::read)
        return std::nullopt;
    return std::move(read.bytes);
}

PasteboardRead PasteboardDataControl::read(int item, const QString &type, const PasteboardReadBudget &budget) const
{
    if (item != 0 || !isOpen())
        return {};
    if (const Device::Source *source = m_device->source.get()) {
        // Our own selection: from memory, not through the compositor back to ourselves.
        const auto found = source->item.find(type);
        if (found == source->item.end())
            return {};
        if (found->second.size() > budget.bytes)
            return {PasteboardRead::Ending::tooLarge, {}};
        return {PasteboardRead::Ending::read, found->second};
    }
    Device::Offer *offer = m_device->selection.get();
    if (!offer || offer->unresponsive || !offer->types.contains(type))
        return {};
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) < 0)
        return {};
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    zwlr_data_control_offer_v1_receive(offer->proxy.get(), type.toUtf8().constData(), writeEnd.get());
    m_display.flush();
    // Ours closed, the owner's copy is the only writer left: its close is the end of the data.
    writeEnd.reset();
    // The tighter of our own bounds and what the capture has left.
    const std::chrono::milliseconds bound = std::min(readBound, budget.time);
    const qsizetype limit = std::min(readLimit, budget.bytes);
    // The connection is served meanwhile: events keep arriving, and the offer may be replaced.
    BoundedPipeReader::Result result = BoundedPipeReader::read(
        readEnd.get(), bound, limit, m_display.fd(), [this] { m_display.dispatchFor(std::chrono::milliseconds(0)); });
    // Only an owner that used our own whole bound is taken for one that does not answer.
    if (result.ending == BoundedPipeReader::Ending::timedOut && bound == readBound && m_device->selection.get() == offer)
        offer->unresponsive = true;
    switch (result.ending) {
    case BoundedPipeReader::Ending::finished:
        return {PasteboardRead::Ending::read, std::move(result.bytes)};
    case BoundedPipeReader::Ending::tooLarge:
        return {PasteboardRead::Ending::tooLarge, {}};
    case BoundedPipeReader::Ending::timedOut:
        return {PasteboardRead::Ending::timedOut, {}};
    case BoundedPipeReader::Ending::failed:
        break;
    }
    return {};
}

void PasteboardDataControl::clear()
{
    if (isOpen())
        m_device->set(nullptr);
}

void PasteboardDataControl::writeItems(const std::vector<PasteboardItem> &items)
{
    if (!isOpen())
        return;
    const PasteboardItem item = ClipboardTextTypes::withAliases(ClipboardTextTypes::merged(items));
    if (item.empty()) {
        m_device->set(nullptr);
        return;
    }
    auto source = std::make_unique<Device::Source>();
    // The text types first, in the order programs should prefer them; the rest as they sort.
    for (const QString &alias : ClipboardTextTypes::utf8Aliases()) {
        if (item.contains(alias))
            source->types.append(alias);
    }
    for (const auto &[type, bytes] : item) {
        if (!source->types.contains(type))
            source->types.append(type);
    }
    source->item = item;
    m_device->set(std::move(source));
}

void PasteboardDataControl::setString(const QString &text)
{
    writeItems({PasteboardItem{{plainTextType, text.toUtf8()}}});
}
