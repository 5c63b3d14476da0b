#include "settings/TintedBox.h"

#include "shell/style/Look.h"
#include "shell/style/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kPadding = 8;
constexpr int kSpacing = 6;
constexpr int kSymbolSide = 16;
constexpr double kRadius = 6;
constexpr double kTintOpacity = 0.1;
} // namespace

TintedBox::TintedBox(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);
    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(kSymbolSide, kSymbolSide);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("tintedBoxText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(Look::font(11));
    layout->addWidget(m_text, 1);
}

void TintedBox::setContent(const QString &symbolName, const std::optional<Brand::Color> &colour, const QString &text)
{
    m_symbolName = symbolName;
    m_colour = colour;
    m_text->setText(text);
    m_symbol->setPixmap(SymbolIcon::pixmap(symbolName, kSymbolSide, tint(), devicePixelRatioF()));
    update();
}

QString TintedBox::text() const
{
    return m_text->text();
}

QColor TintedBox::tint() const
{
    return m_colour ? Look::color(*m_colour) : Look::secondaryText(this);
}

void TintedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = tint();
    fill.setAlphaF(float(fill.alphaF() * kTintOpacity));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, fill);
}
