#pragma once

#include "platform/services/PanelSurfaces.h"

#include <vector>

// Surfaces that keep what was shown on them, for tests of the panels without a desktop.
class FakePanelSurface final : public PanelSurface {
public:
    struct Commit {
        QImage image;
        int bottomMargin = 0;
    };

    explicit FakePanelSurface(Clicks clicks) : clicks(clicks) {}

    void show(const QImage &image, int bottomMargin) override
    {
        commits.push_back({image.copy(), bottomMargin});
        shown = true;
    }
    void hide() override
    {
        shown = false;
        ++hides;
    }
    bool isShown() const override { return shown; }

    // Delivers a pointer event as the desktop would.
    void point(PointerEvent::Kind kind, QPoint position, Qt::MouseButton button = Qt::NoButton)
    {
        if (onPointer)
            onPointer({kind, position, button});
    }
    void click(QPoint position)
    {
        point(PointerEvent::Kind::motion, position);
        point(PointerEvent::Kind::press, position, Qt::LeftButton);
        point(PointerEvent::Kind::release, position, Qt::LeftButton);
    }

    const Clicks clicks;
    std::vector<Commit> commits;
    bool shown = false;
    int hides = 0;
};

class FakePanelSurfaces final : public PanelSurfaces {
public:
    std::unique_ptr<PanelSurface> makeSurface(PanelSurface::Clicks clicks) override
    {
        auto surface = std::make_unique<FakePanelSurface>(clicks);
        made.push_back(surface.get());
        return surface;
    }
    // The surfaces made, in order; each lives as long as its panel.
    std::vector<FakePanelSurface *> made;
};
