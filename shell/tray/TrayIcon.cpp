#include "shell/tray/TrayIcon.h"

#include "app/DictationPhase.h"
#include "base/Brand.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

static void initIconResources()
{
    // The drawings live in a static library; its resources must be registered by hand.
    Q_INIT_RESOURCE(icons);
}

namespace TrayIcon {

namespace {

QColor paletteForeground()
{
    return QApplication::palette().color(QPalette::WindowText);
}

class SymbolicEngine final : public QIconEngine {
public:
    explicit SymbolicEngine(State state) : m_state(state) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(rect.width(), rect.height());
        const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        painter->drawImage(square, image(m_state, side, paletteForeground()));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        return QPixmap::fromImage(image(m_state, std::min(size.width(), size.height()), paletteForeground()));
    }
    QIconEngine *clone() const override { return new SymbolicEngine(m_state); }
    QString key() const override { return QStringLiteral("QuillmarTrayIcon"); }
    // What a StatusNotifierItem host is told to look up in its icon theme.
    QString iconName() override { return themeName(m_state); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    }

private:
    State m_state;
};

} // namespace

State stateOf(const DictationPhase &phase)
{
    switch (phase.kind()) {
    case DictationPhase::Kind::idle:
    case DictationPhase::Kind::notice:
        return State::idle;
    case DictationPhase::Kind::recording:
        return State::recording;
    case DictationPhase::Kind::transcribing:
    case DictationPhase::Kind::enhancing:
    case DictationPhase::Kind::inserting:
        return State::busy;
    case DictationPhase::Kind::error:
        return State::error;
    }
    return State::idle;
}

QString themeName(State state)
{
    const QString base = Brand::bundleIdentifier + QLatin1Char('-');
    switch (state) {
    case State::idle:
        return base + QStringLiteral("idle-symbolic");
    case State::recording:
        return base + QStringLiteral("recording-symbolic");
    case State::busy:
        return base + QStringLiteral("busy-symbolic");
    case State::error:
        return base + QStringLiteral("error-symbolic");
    }
    return {};
}

QImage image(State state, int size, const QColor &color)
{
    initIconResources();
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/icons/") + themeName(state) + QStringLiteral(".svg"));
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    // The drawing's shape in the wanted colour, as a host recolours a symbolic icon.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), color);
    return out;
}

QIcon icon(State state)
{
    return QIcon(new SymbolicEngine(state));
}

} // namespace TrayIcon
