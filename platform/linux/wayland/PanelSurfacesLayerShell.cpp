#include "platform/linux/wayland/PanelSurfacesLayerShell.h"

#include "platform/core/UniqueFd.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandProxy.h"

#include <wayland-client.h>
#include <wlr-layer-shell-unstable-v1-client-protocol.h>

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

using SurfaceProxy = WaylandProxy<wl_surface, wl_surface_destroy>;
using LayerProxy = WaylandProxy<zwlr_layer_surface_v1, zwlr_layer_surface_v1_destroy>;

void destroyLayerShell(zwlr_layer_shell_v1 *shell)
{
    // Before version 3 the global has no destructor request: the proxy alone goes.
    if (zwlr_layer_shell_v1_get_version(shell) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
        zwlr_layer_shell_v1_destroy(shell);
    else
        wl_proxy_destroy(reinterpret_cast<wl_proxy *>(shell));
}

// Size and distance from the bottom edge, applied at the surface's next commit.
void place(zwlr_layer_surface_v1 *layer, QSize size, int bottomMargin)
{
    zwlr_layer_surface_v1_set_size(layer, std::uint32_t(size.width()), std::uint32_t(size.height()));
    zwlr_layer_surface_v1_set_margin(layer, 0, 0, bottomMargin, 0);
}
using BufferProxy = WaylandProxy<wl_buffer, wl_buffer_destroy>;

Qt::MouseButton mouseButton(std::uint32_t code)
{
    switch (code) {
    case BTN_LEFT:
        return Qt::LeftButton;
    case BTN_RIGHT:
        return Qt::RightButton;
    case BTN_MIDDLE:
        return Qt::MiddleButton;
    default:
        return Qt::NoButton;
    }
}

QPoint surfacePoint(wl_fixed_t x, wl_fixed_t y)
{
    return {int(wl_fixed_to_double(x)), int(wl_fixed_to_double(y))};
}

class LayerSurface;

} // namespace

struct PanelSurfacesLayerShell::Globals {
    WaylandProxy<wl_compositor, wl_compositor_destroy> compositor;
    WaylandProxy<wl_shm, wl_shm_destroy> shm;
    WaylandProxy<zwlr_layer_shell_v1, destroyLayerShell> layerShell;
    WaylandProxy<wl_seat, wl_seat_destroy> seat;
    WaylandProxy<wl_pointer, wl_pointer_destroy> pointer;
    bool argb = false;
    // The surfaces that take clicks, and the one the pointer is on.
    std::vector<LayerSurface *> clickable;
    LayerSurface *underPointer = nullptr;
    // Buttons carry no position: the last motion's (or the entry's) is theirs.
    QPoint pointerAt;

    void deliver(const PanelSurface::PointerEvent &event);
};

namespace {

// One shared-memory buffer of the surface's size.
struct ShmBuffer {
    BufferProxy buffer;
    void *pixels = nullptr;
    std::size_t bytes = 0;
    QSize size;
    bool busy = false;

    ShmBuffer() = default;
    ShmBuffer(const ShmBuffer &) = delete;
    ShmBuffer &operator=(const ShmBuffer &) = delete;
    ~ShmBuffer()
    {
        buffer.reset();
        if (pixels)
            ::munmap(pixels, bytes);
    }

    static std::unique_ptr<ShmBuffer> make(wl_shm *shm, QSize size)
    {
        const int stride = size.width() * 4;
        const std::size_t bytes = std::size_t(stride) * std::size_t(size.height());
        UniqueFd file(::memfd_create("quillmar-panel", MFD_CLOEXEC));
        if (!file || ::ftruncate(file.get(), off_t(bytes)) != 0)
            return nullptr;
        void *pixels = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
        if (pixels == MAP_FAILED)
            return nullptr;
        auto result = std::make_unique<ShmBuffer>();
        result->pixels = pixels;
        result->bytes = bytes;
        result->size = size;
        WaylandProxy<wl_shm_pool, wl_shm_pool_destroy> pool(wl_shm_create_pool(shm, file.get(), int(bytes)));
        // Premultiplied ARGB32 in native (little-endian) order is what wl_shm calls ARGB8888.
        result->buffer.reset(wl_shm_pool_create_buffer(pool.get(), 0, size.width(), size.height(), stride,
                                                       WL_SHM_FORMAT_ARGB8888));
        wl_buffer_add_listener(result->buffer.get(), &listener, result.get());
        return result;
    }

    static void released(void *data, wl_buffer *)
    {
        auto *self = static_cast<ShmBuffer *>(data);
        self->busy = false;
        if (self->onRelease)
            self->onRelease();
    }
    static constexpr wl_buffer_listener listener{&released};

    std::function<void()> onRelease;
};

class LayerSurface final : public PanelSurface {
public:
    LayerSurface(WaylandDisplay &display, std::shared_ptr<PanelSurfacesLayerShell::Globals> globals, Clicks clicks)
        : m_display(display), m_globals(std::move(globals)), m_clicks(clicks)
    {
        if (m_clicks == Clicks::accepted)
            m_globals->clickable.push_back(this);
    }

    ~LayerSurface() override
    {
        unmap();
        std::erase(m_globals->clickable, this);
        if (m_globals->underPointer == this)
            m_globals->underPointer = nullptr;
    }

    void show(const QImage &image, int bottomMargin) override
    {
        if (!m_display.isOpen() || image.isNull())
            return;
        m_pending = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_hasPending = true;
        m_shown = true;
        if (!m_surface) {
            map(m_pending.size(), bottomMargin);
            return;
        }
        if (m_pending.size() != m_placedSize || bottomMargin != m_placedMargin) {
            place(m_layer.get(), m_pending.size(), bottomMargin);
            m_placedSize = m_pending.size();
            m_placedMargin = bottomMargin;
        }
        draw();
    }

    void hide() override
    {
        m_shown = false;
        m_hasPending = false;
        unmap();
    }

    bool isShown() const override { return m_shown; }

    wl_surface *surface() const { return m_surface.get(); }

    void point(const PointerEvent &event)
    {
        if (onPointer)
            onPointer(event);
    }

private:
    // A new surface waits for the compositor's first configure before it takes a buffer.
    void map(QSize size, int bottomMargin)
    {
        m_surface.reset(wl_compositor_create_surface(m_globals->compositor.get()));
        if (m_clicks == Clicks::passThrough) {
            WaylandProxy<wl_region, wl_region_destroy> nothing(wl_compositor_create_region(m_globals->compositor.get()));
            wl_surface_set_input_region(m_surface.get(), nothing.get());
        }
        // On the overlay layer of the output the compositor picks, anchored to the bottom edge (so
        // centred horizontally), never taking the keyboard.
        m_layer.reset(zwlr_layer_shell_v1_get_layer_surface(m_globals->layerShell.get(), m_surface.get(), nullptr,
                                                            ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                            PanelSurfacesLayerShell::surfaceNamespace));
        zwlr_layer_surface_v1_add_listener(m_layer.get(), &layerListener, this);
        zwlr_layer_surface_v1_set_anchor(m_layer.get(), ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM);
        // Zero: kept clear of panels that reserve space, and moving nothing itself.
        zwlr_layer_surface_v1_set_exclusive_zone(m_layer.get(), 0);
        zwlr_layer_surface_v1_set_keyboard_interactivity(m_layer.get(), ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
        place(m_layer.get(), size, bottomMargin);
        m_placedSize = size;
        m_placedMargin = bottomMargin;
        m_configured = false;
        wl_surface_commit(m_surface.get());
        m_display.flush();
    }

    void unmap()
    {
        if (m_globals->underPointer == this)
            m_globals->underPointer = nullptr;
        m_layer.reset();
        m_surface.reset();
        m_buffers = {};
        m_configured = false;
        m_display.flush();
    }

    ShmBuffer *freeBuffer(QSize size)
    {
        for (auto &buffer : m_buffers) {
            if (buffer && !buffer->busy && buffer->size != size)
                buffer.reset();
        }
        for (auto &buffer : m_buffers) {
            if (buffer && !buffer->busy)
                return buffer.get();
        }
        for (auto &buffer : m_buffers) {
            if (!buffer) {
                buffer = ShmBuffer::make(m_globals->shm.get(), size);
                if (!buffer)
                    return nullptr;
                buffer->onRelease = [this] {
                    if (m_hasPending)
                        draw();
                };
                return buffer.get();
            }
        }
        // Both still with the compositor: the newest image waits for a release.
        return nullptr;
    }

    void draw()
    {
        if (!m_configured || !m_hasPending || !m_surface)
            return;
        ShmBuffer *buffer = freeBuffer(m_pending.size());
        if (!buffer)
            return;
        const int stride = m_pending.width() * 4;
        for (int y = 0; y < m_pending.height(); ++y)
            std::memcpy(static_cast<char *>(buffer->pixels) + std::ptrdiff_t(y) * stride, m_pending.constScanLine(y),
                        std::size_t(stride));
        m_hasPending = false;
        buffer->busy = true;
        wl_surface_attach(m_surface.get(), buffer->buffer.get(), 0, 0);
        wl_surface_damage(m_surface.get(), 0, 0, m_pending.width(), m_pending.height());
        wl_surface_commit(m_surface.get());
        m_display.flush();
    }

    static void configured(void *data, zwlr_layer_surface_v1 *, std::uint32_t serial, std::uint32_t, std::uint32_t)
    {
        // We asked for our size; the compositor's is the same or zero (ours to choose).
        auto *self = static_cast<LayerSurface *>(data);
        zwlr_layer_surface_v1_ack_configure(self->m_layer.get(), serial);
        const bool first = !self->m_configured;
        self->m_configured = true;
        if (first)
            self->m_hasPending = self->m_shown;
        self->draw();
    }

    static void closed(void *data, zwlr_layer_surface_v1 *)
    {
        // The compositor took it away (its output went): made again at the next show.
        auto *self = static_cast<LayerSurface *>(data);
        self->m_shown = false;
        self->unmap();
    }

    WaylandDisplay &m_display;
    std::shared_ptr<PanelSurfacesLayerShell::Globals> m_globals;
    const Clicks m_clicks;
    static constexpr zwlr_layer_surface_v1_listener layerListener{&LayerSurface::configured, &LayerSurface::closed};
    SurfaceProxy m_surface;
    LayerProxy m_layer;
    std::array<std::unique_ptr<ShmBuffer>, 2> m_buffers;
    QImage m_pending;
    bool m_hasPending = false;
    bool m_configured = false;
    bool m_shown = false;
    QSize m_placedSize;
    int m_placedMargin = -1;
};

} // namespace

void PanelSurfacesLayerShell::Globals::deliver(const PanelSurface::PointerEvent &event)
{
    if (underPointer)
        underPointer->point(event);
}

namespace {

using Globals = PanelSurfacesLayerShell::Globals;
using Kind = PanelSurface::PointerEvent::Kind;

struct PointerEvents {
    static void enter(void *data, wl_pointer *, std::uint32_t, wl_surface *surface, wl_fixed_t x, wl_fixed_t y)
    {
        auto *globals = static_cast<Globals *>(data);
        globals->underPointer = nullptr;
        for (LayerSurface *candidate : globals->clickable) {
            if (surface && candidate->surface() == surface)
                globals->underPointer = candidate;
        }
        globals->pointerAt = surfacePoint(x, y);
        globals->deliver({Kind::motion, globals->pointerAt, Qt::NoButton});
    }
    static void leave(void *data, wl_pointer *, std::uint32_t, wl_surface *)
    {
        auto *globals = static_cast<Globals *>(data);
        globals->deliver({Kind::leave, globals->pointerAt, Qt::NoButton});
        globals->underPointer = nullptr;
    }
    static void motion(void *data, wl_pointer *, std::uint32_t, wl_fixed_t x, wl_fixed_t y)
    {
        auto *globals = static_cast<Globals *>(data);
        globals->pointerAt = surfacePoint(x, y);
        globals->deliver({Kind::motion, globals->pointerAt, Qt::NoButton});
    }
    static void button(void *data, wl_pointer *, std::uint32_t, std::uint32_t, std::uint32_t code, std::uint32_t state)
    {
        auto *globals = static_cast<Globals *>(data);
        const Qt::MouseButton which = mouseButton(code);
        if (which == Qt::NoButton)
            return;
        globals->deliver({state == WL_POINTER_BUTTON_STATE_PRESSED ? Kind::press : Kind::release, globals->pointerAt,
                          which});
    }
    static void axis(void *, wl_pointer *, std::uint32_t, std::uint32_t, wl_fixed_t) {}
    // The seat is bound at version 3: the later pointer events never come.
    static constexpr wl_pointer_listener listener = [] {
        wl_pointer_listener events{};
        events.enter = &enter;
        events.leave = &leave;
        events.motion = &motion;
        events.button = &button;
        events.axis = &axis;
        return events;
    }();
};

struct SeatEvents {
    static void capabilities(void *data, wl_seat *seat, std::uint32_t caps)
    {
        auto *globals = static_cast<Globals *>(data);
        const bool hasPointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
        if (hasPointer && !globals->pointer) {
            globals->pointer.reset(wl_seat_get_pointer(seat));
            wl_pointer_add_listener(globals->pointer.get(), &PointerEvents::listener, globals);
        } else if (!hasPointer && globals->pointer) {
            globals->pointer.reset();
            globals->underPointer = nullptr;
        }
    }
    static void name(void *, wl_seat *, const char *) {}
    static constexpr wl_seat_listener listener{&capabilities, &name};
};

struct ShmEvents {
    static void format(void *data, wl_shm *, std::uint32_t format)
    {
        if (format == WL_SHM_FORMAT_ARGB8888)
            static_cast<Globals *>(data)->argb = true;
    }
    static constexpr wl_shm_listener listener{&format};
};

} // namespace

PanelSurfacesLayerShell::PanelSurfacesLayerShell(WaylandDisplay &display) : m_display(display) {}

PanelSurfacesLayerShell::~PanelSurfacesLayerShell()
{
    // Surfaces still alive keep the globals; the seat's pointer stops reporting to them.
    if (m_globals) {
        m_globals->pointer.reset();
        m_globals->underPointer = nullptr;
    }
}

bool PanelSurfacesLayerShell::isOpen() const
{
    return m_globals != nullptr && m_display.isOpen();
}

Problem PanelSurfacesLayerShell::open()
{
    if (m_globals)
        return Problem::none();
    if (!m_display.isOpen())
        return Problem::because(QStringLiteral("Keine Wayland-Verbindung."));
    const char *layerShellName = zwlr_layer_shell_v1_interface.name;
    if (!m_display.offers(layerShellName))
        return Problem::because(QStringLiteral("Der Compositor bietet kein %1 an.").arg(QLatin1String(layerShellName)));
    if (!m_display.offers("wl_compositor") || !m_display.offers("wl_shm"))
        return Problem::because(QStringLiteral("Der Compositor bietet kein wl_compositor oder wl_shm an."));
    auto globals = std::make_shared<Globals>();
    globals->compositor.reset(static_cast<wl_compositor *>(m_display.bind(&wl_compositor_interface, 4)));
    globals->shm.reset(static_cast<wl_shm *>(m_display.bind(&wl_shm_interface, 1)));
    wl_shm_add_listener(globals->shm.get(), &ShmEvents::listener, globals.get());
    globals->layerShell.reset(static_cast<zwlr_layer_shell_v1 *>(m_display.bind(&zwlr_layer_shell_v1_interface, 3)));
    // Without a pointer the cards still show; they only take no clicks.
    globals->seat.reset(static_cast<wl_seat *>(m_display.bind(&wl_seat_interface, 3)));
    if (globals->seat)
        wl_seat_add_listener(globals->seat.get(), &SeatEvents::listener, globals.get());
    // The pointer is asked for on the seat's capabilities, which come in a second round trip.
    for (int round = 0; round < 2; ++round) {
        if (const Problem problem = m_display.roundtrip())
            return problem;
    }
    if (!globals->argb)
        return Problem::because(QStringLiteral("Der Compositor nimmt keine ARGB-Bilder über wl_shm an."));
    m_globals = std::move(globals);
    return Problem::none();
}

std::unique_ptr<PanelSurface> PanelSurfacesLayerShell::makeSurface(PanelSurface::Clicks clicks)
{
    if (!m_globals)
        return nullptr;
    return std::make_unique<LayerSurface>(m_display, m_globals, clicks);
}
