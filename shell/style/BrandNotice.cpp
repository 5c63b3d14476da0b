#include "shell/style/BrandNotice.h"

#include "shell/style/Look.h"
#include "shell/style/SymbolIcon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr double tintOpacity = 0.08;
constexpr double borderOpacity = 0.2;
constexpr double cornerRadius = 6;
constexpr double symbolPoints = 12;
constexpr double textPoints = 11;
} // namespace

Brand::Color BrandNotice::accent(Tone tone)
{
    return tone == Tone::warning ? Brand::warning : Brand::primary;
}

void BrandNotice::build()
{
    setObjectName(QStringLiteral("brandNotice"));
    // Not "Maximum" vertically: that caps the height at the size hint's, taken at the text's widest,
    // and a narrow notice would cut off its wrapped lines.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(10, 10, 10, 10);
    m_layout->setSpacing(8);
    // The symbol stays at the top however many lines the text takes.
    auto *symbolColumn = new QVBoxLayout;
    symbolColumn->setContentsMargins(0, 1, 0, 0);
    m_symbol = new QLabel(this);
    m_symbol->setObjectName(QStringLiteral("brandNoticeSymbol"));
    symbolColumn->addWidget(m_symbol);
    symbolColumn->addStretch(1);
    m_layout->addLayout(symbolColumn);
    refreshSymbol();
}

BrandNotice::BrandNotice(Tone tone, const QString &symbolName, const QString &text, QWidget *parent)
    : QWidget(parent), m_tone(tone), m_symbolName(symbolName)
{
    build();
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("brandNoticeText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContent(m_text);
}

BrandNotice::BrandNotice(Tone tone, const QString &symbolName, QWidget *content, QWidget *parent)
    : QWidget(parent), m_tone(tone), m_symbolName(symbolName)
{
    build();
    setContent(content);
}

void BrandNotice::setContent(QWidget *content)
{
    m_content = content;
    content->setParent(this);
    // Text inside that sets no size of its own shows at the notice's size.
    content->setFont(Look::font(textPoints));
    // Only the width: a wrapping label's height-for-width must stay.
    QSizePolicy policy = content->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    content->setSizePolicy(policy);
    m_layout->addWidget(content, 1);
}

void BrandNotice::setTone(Tone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    refreshSymbol();
    update();
}

void BrandNotice::setSymbolName(const QString &symbolName)
{
    m_symbolName = symbolName;
    refreshSymbol();
}

QString BrandNotice::text() const
{
    return m_text ? m_text->text() : QString();
}

void BrandNotice::setText(const QString &text)
{
    if (m_text)
        m_text->setText(text);
}

void BrandNotice::refreshSymbol()
{
    const int pixels = Look::symbolPixels(symbolPoints);
    m_symbol->setPixmap(SymbolIcon::pixmap(m_symbolName, pixels, Look::color(accent(m_tone)), devicePixelRatioF()));
    m_symbol->setFixedSize(pixels, pixels);
}

void BrandNotice::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ThemeChange)
        refreshSymbol();
}

void BrandNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Brand::Color tint = accent(m_tone);
    // The border is drawn inside the edge: inset by half its width.
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(box, Look::color(tint.withOpacity(tintOpacity)));
    painter.setPen(QPen(Look::color(tint.withOpacity(borderOpacity)), 1));
    painter.drawPath(box);
}
