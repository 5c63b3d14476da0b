#include "shell/panels/FloatingPanel.h"

#include "shell/panels/PanelPlacement.h"
#include "shell/panels/VisualEffectView.h"

#include <QLayout>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

FloatingPanel::FloatingPanel(std::unique_ptr<QWidget> content, Clicks clicks)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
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
    m_compositing = compositing;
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
    if (!screen)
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
