#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

// A floating surface the desktop itself keeps at the bottom centre of the screen, above every
// window (full-screen ones too), that never takes the keyboard: the overlay's and the cards' place
// on a Wayland desktop, where an ordinary window cannot be placed and takes the focus when shown.
class PanelSurface {
public:
    enum class Clicks { passThrough, accepted };

    struct PointerEvent {
        enum class Kind { press, release, motion, leave };
        Kind kind = Kind::motion;
        // In surface pixels, from its top-left corner.
        QPoint position;
        // For presses and releases.
        Qt::MouseButton button = Qt::NoButton;
    };

    virtual ~PanelSurface() = default;

    // Shows the image (premultiplied ARGB) at the bottom centre, its bottom edge `bottomMargin`
    // above the bottom of the screen's usable area; again while shown: the new image replaces the
    // old one, also in size. The surface keeps no reference to the image.
    virtual void show(const QImage &image, int bottomMargin) = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;

    // Presses, releases and motions on a surface that takes clicks, in the order they came.
    std::function<void(const PointerEvent &)> onPointer;
};

// Makes the floating surfaces of one desktop.
class PanelSurfaces {
public:
    virtual ~PanelSurfaces() = default;
    virtual std::unique_ptr<PanelSurface> makeSurface(PanelSurface::Clicks clicks) = 0;
};
