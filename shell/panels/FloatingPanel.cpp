#include "shell/panels/FloatingPanel.h"

#include "shell/panels/OverlayMetrics.h"
#include "shell/panels/PanelPlacement.h"
#include "shell/panels/VisualEffectView.h"

#include <QCoreApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

FloatingPanel::FloatingPanel(std::unique_ptr<QWidget> content, Clicks clicks, std::unique_ptr<PanelSurface> surface)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_surface(std::move(surface))
{
    // A card takes clicks but still never takes the focus: on X11 a button works without it, and
    // the application the user dictates into must stay the focused one.
    if (clicks == Clicks::passThrough)
        setWindowFlag(Qt::WindowTransparentForInput);
    // Through Xwayland, sway and Mutter give a managed window the keyboard when it maps, whatever
    // its hints, and the paste then goes to the panel; an unmanaged notification they leave alone.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        setWindowFlag(Qt::X11BypassWindowManagerHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    setFocusPolicy(Qt::NoFocus);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel takes its content's size, so a card of any size fits.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_content = content.release();
    m_content->setParent(this);
    layout->addWidget(m_content);

    if (m_surface) {
        // Shown only to Qt, so that layouts and updates run; the desktop sees the surface.
        setAttribute(Qt::WA_DontShowOnScreen);
        // Nothing on the surface can have the keyboard: no button shows a focus frame either.
        for (QWidget *child : findChildren<QWidget *>())
            child->setFocusPolicy(Qt::NoFocus);
        m_frames.setInterval(frameInterval);
        connect(&m_frames, &QTimer::timeout, this, &FloatingPanel::commitFrame);
        if (clicks == Clicks::accepted)
            m_surface->onPointer = [this](const PanelSurface::PointerEvent &event) { deliverPointer(event); };
    }
}

FloatingPanel::~FloatingPanel()
{
    if (m_surface)
        m_surface->onPointer = nullptr;
}

void FloatingPanel::positionAtBottomCenter()
{
    // The size must be the content's before it is placed, also before the first show.
    if (layout())
        layout()->activate();
    m_screen = PanelPlacement::screenUnderPointer();
    placeOn(m_screen);
}

void FloatingPanel::showWithoutActivating()
{
    show();
    raise();
}

void FloatingPanel::hidePanel()
{
    hide();
}

void FloatingPanel::setCompositing(bool compositing)
{
    m_compositing = compositing || m_surface;
    updateShape();
}

void FloatingPanel::updateShape()
{
    auto *card = qobject_cast<VisualEffectView *>(m_content);
    if (card)
        card->setOpaque(!m_compositing);
    if (m_compositing || !card) {
        clearMask();
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size())), card->cornerRadius(), card->cornerRadius());
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void FloatingPanel::placeOn(QScreen *screen)
{
    // A surface's place is the compositor's: bottom centre of its output, by anchor and margin.
    if (!screen || m_surface)
        return;
    move(PanelPlacement::origin(screen->availableGeometry(), size()));
}

void FloatingPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_compositing)
        updateShape();
    // The overlay grows with its live text: keep the bottom edge where the placement put it.
    if (m_screen)
        placeOn(m_screen);
}

void FloatingPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_surface)
        return;
    m_committed = QImage();
    commitFrame();
    m_frames.start();
}

void FloatingPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!m_surface)
        return;
    m_frames.stop();
    m_surface->hide();
    m_committed = QImage();
    m_grab = nullptr;
    m_buttons = Qt::NoButton;
}

QImage FloatingPanel::paintFrame()
{
    if (layout())
        layout()->activate();
    QImage frame(size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    // The panel's own background stays transparent: only its content paints.
    render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    return frame;
}

bool FloatingPanel::commitFrame()
{
    if (!m_surface || !isVisible() || size().isEmpty())
        return false;
    QImage frame = paintFrame();
    if (m_surface->isShown() && frame == m_committed)
        return false;
    m_surface->show(frame, OverlayMetrics::bottomInset);
    m_committed = std::move(frame);
    return true;
}

QWidget *FloatingPanel::clickTarget(QPoint at)
{
    QWidget *target = childAt(at);
    // A disabled widget takes no clicks; nor, then, does anything beneath it.
    while (target && target != this && !target->isEnabled())
        target = target->parentWidget();
    return target ? target : this;
}

void FloatingPanel::deliverPointer(const PanelSurface::PointerEvent &event)
{
    using Kind = PanelSurface::PointerEvent::Kind;
    if (!isVisible())
        return;
    if (event.kind == Kind::leave) {
        // The release after this never reaches us: the pressed button lets go here, off itself,
        // so that it is no click.
        if (m_grab && m_buttons != Qt::NoButton) {
            const QPointF outside(-1, -1);
            QMouseEvent release(QEvent::MouseButtonRelease, outside, QPointF(m_grab->mapTo(this, QPoint(-1, -1))),
                                QPointF(m_grab->mapToGlobal(QPoint(-1, -1))), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(m_grab, &release);
        }
        m_grab = nullptr;
        m_buttons = Qt::NoButton;
        return;
    }
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    if (event.kind == Kind::press) {
        type = QEvent::MouseButtonPress;
        button = event.button;
        if (m_buttons == Qt::NoButton)
            m_grab = clickTarget(event.position);
        m_buttons |= button;
    } else if (event.kind == Kind::release) {
        type = QEvent::MouseButtonRelease;
        button = event.button;
        m_buttons &= ~Qt::MouseButtons(button);
    }
    // Moves without a button held matter to nothing on a card.
    QPointer<QWidget> target = m_grab;
    if (!target)
        return;
    const QPoint local = target->mapFrom(this, event.position);
    QMouseEvent mouse(type, QPointF(local), QPointF(event.position), QPointF(mapToGlobal(event.position)), button,
                      m_buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &mouse);
    if (m_buttons == Qt::NoButton)
        m_grab = nullptr;
    // A click usually changes what the card shows: the next frame need not wait for the timer.
    if (type != QEvent::MouseMove)
        QTimer::singleShot(0, this, [this] { commitFrame(); });
}
