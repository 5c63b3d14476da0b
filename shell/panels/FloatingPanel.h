#pragma once

#include "platform/services/PanelSurfaces.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>

class QScreen;

// A frameless tool window that floats above ordinary windows at the bottom centre of the screen
// under the pointer and never takes the keyboard focus from the application the user writes in.
// It follows its content's size and keeps its bottom edge in place when that size changes.
//
// Given a desktop surface (a layer-shell surface on Wayland), the panel is no window of its own:
// it is laid out and painted off screen, and its picture goes to the surface whenever it changed,
// at most once a frame; a click on the surface reaches the widget under it as a mouse click.
class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    using Clicks = PanelSurface::Clicks;
    // The live text and the level meter change often; more frames than this nobody sees.
    static constexpr std::chrono::milliseconds frameInterval{32};

    // The panel takes ownership of the content and of the surface, if any.
    FloatingPanel(std::unique_ptr<QWidget> content, Clicks clicks, std::unique_ptr<PanelSurface> surface = nullptr);
    ~FloatingPanel() override;

    QWidget *content() const { return m_content; }
    // Moves the panel to its place on the screen under the pointer; without screens it stays.
    void positionAtBottomCenter();
    // Shows the panel without activating the program.
    void showWithoutActivating();
    void hidePanel();
    // Without a compositor a window's transparent corners show black: the panel then takes the
    // rounded shape of its content as a window mask, and the content is drawn opaque.
    void setCompositing(bool compositing);

    // True when the panel shows on a desktop surface rather than as a window.
    bool onSurface() const { return m_surface != nullptr; }
    // Paints the panel and hands the picture to the surface when it differs from the last one (or
    // the surface is not shown, as after the compositor closed it); true when it did. The frame
    // timer calls it while the panel is shown.
    bool commitFrame();
    // A pointer event on the surface, as mouse events to the widget under it: a press goes to
    // that widget, and the moves and the release after it go to the same one.
    void deliverPointer(const PanelSurface::PointerEvent &event);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void placeOn(QScreen *screen);
    void updateShape();
    QImage paintFrame();
    QWidget *clickTarget(QPoint at);

    QWidget *m_content = nullptr;
    QPointer<QScreen> m_screen;
    bool m_compositing = true;
    std::unique_ptr<PanelSurface> m_surface;
    QTimer m_frames;
    QImage m_committed;
    // The widget that took the press, until the last button is released.
    QPointer<QWidget> m_grab;
    Qt::MouseButtons m_buttons;
};
