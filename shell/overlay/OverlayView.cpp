#include "shell/overlay/OverlayView.h"

#include "app/AppSettings.h"
#include "shell/DictationControllerLink.h"
#include "shell/panels/OverlayMetrics.h"
#include "shell/style/PhaseSymbol.h"
#include "shell/style/Divider.h"
#include "shell/style/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr double pulseScale = 1.18;
constexpr int pulseHalfPeriodMs = 750;
constexpr int indicatorSide = 30;
constexpr int symbolSize = 13;
constexpr double accentFillOpacity = 0.18;
constexpr double badgeFillOpacity = 0.12;
constexpr double badgeRadius = 8;

// The badge naming the program the text goes to: the brand's colour on a faint fill of it.
class Badge final : public QLabel {
public:
    explicit Badge(QWidget *parent) : QLabel(parent)
    {
        setFont(Look::font(10, QFont::Medium));
        setContentsMargins(6, 2, 6, 2);
        Look::setTextColor(this, Look::color(Brand::primary));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Look::color(Brand::primary.withOpacity(badgeFillOpacity)));
            painter.drawRoundedRect(QRectF(rect()), badgeRadius, badgeRadius);
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

class OverlayView::Indicator final : public QWidget {
public:
    explicit Indicator(QWidget *parent) : QWidget(parent) { setFixedSize(indicatorSide + 6, indicatorSide + 6); }

    void set(const QString &symbolName, const QColor &accent)
    {
        m_symbol = symbolName;
        m_accent = accent;
        update();
    }
    void setScale(double scale)
    {
        m_scale = scale;
        update();
    }
    double scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_accent;
        fill.setAlphaF(float(accentFillOpacity));
        const double radius = indicatorSide / 2.0 * m_scale;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()).center(), radius, radius);
        const QPointF centre = QRectF(rect()).center();
        PhaseSymbol::draw(painter, QRectF(centre.x() - symbolSize / 2.0, centre.y() - symbolSize / 2.0, symbolSize, symbolSize),
                          m_symbol, m_accent);
    }

private:
    QString m_symbol;
    QColor m_accent;
    double m_scale = 1.0;
};

class OverlayView::LevelMeter final : public QWidget {
public:
    explicit LevelMeter(QWidget *parent) : QWidget(parent), m_animation(new QVariantAnimation(this))
    {
        setFixedSize(OverlayContent::meterWidth, 4);
        // The bar glides to each new level instead of jumping, as the levels arrive in steps.
        m_animation->setDuration(int(OverlayMetrics::meterAnimation.count()));
        m_animation->setEasingCurve(QEasingCurve::Linear);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_fill = value.toDouble();
            update();
        });
    }
    void setFill(double width)
    {
        if (width == m_target)
            return;
        m_target = width;
        if (!isVisible()) {
            m_animation->stop();
            m_fill = width;
            return;
        }
        m_animation->stop();
        m_animation->setStartValue(m_fill);
        m_animation->setEndValue(width);
        m_animation->start();
    }
    // The width drawn now, on its way to the last level asked for.
    double fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor track = Look::hudSecondaryText;
        track.setAlphaF(float(accentFillOpacity));
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
        painter.setBrush(Look::color(Brand::recording));
        painter.drawRoundedRect(QRectF(0, 0, m_fill, height()), 2, 2);
    }

private:
    QVariantAnimation *m_animation;
    double m_fill = OverlayContent::meterMinimumFill;
    double m_target = OverlayContent::meterMinimumFill;
};

OverlayView::OverlayView(DictationControllerLink &controller, AppSettings &settings, QWidget *parent)
    : VisualEffectView(OverlayMetrics::cornerRadius, parent)
{
    setObjectName(QStringLiteral("overlayView"));
    setFixedWidth(OverlayMetrics::width);

    auto *root = new QVBoxLayout(this);
    root->setSpacing(0);
    root->setContentsMargins(0, 0, 0, 0);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->setContentsMargins(16, 10, 16, 10);
    m_indicator = new Indicator(this);
    m_indicator->setObjectName(QStringLiteral("indicator"));
    row->addWidget(m_indicator);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(Look::font(13, QFont::DemiBold));
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setFont(Look::font(10));
    Look::setTextColor(m_subtitle, Look::hudSecondaryText);
    // The card's width is fixed: a long text wraps and the card grows downwards (its panel keeps
    // the bottom edge in place); nothing is cut off.
    for (QLabel *text : {m_title, m_subtitle}) {
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        texts->addWidget(text);
    }
    row->addLayout(texts, 1);

    m_badge = new Badge(this);
    m_badge->setObjectName(QStringLiteral("targetBadge"));
    row->addWidget(m_badge, 0, Qt::AlignVCenter);

    m_meter = new LevelMeter(this);
    m_meter->setObjectName(QStringLiteral("levelMeter"));
    m_meter->setAccessibleName(QStringLiteral("Eingangspegel"));
    row->addWidget(m_meter);

    m_elapsed = new QLabel(this);
    m_elapsed->setObjectName(QStringLiteral("elapsed"));
    // Fixed-width digits, so the time does not jitter as it counts.
    QFont digits = Look::monospaceFont(11);
    digits.setWeight(QFont::Medium);
    m_elapsed->setFont(digits);
    row->addWidget(m_elapsed);
    root->addLayout(row);

    m_liveSection = new QWidget(this);
    m_liveSection->setObjectName(QStringLiteral("liveSection"));
    auto *live = new QVBoxLayout(m_liveSection);
    live->setSpacing(0);
    live->setContentsMargins(0, 0, 0, 0);
    auto *dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(14, 0, 14, 0);
    dividerRow->addWidget(new Divider(Look::hudDivider, m_liveSection));
    live->addLayout(dividerRow);
    m_liveScroll = new QScrollArea(m_liveSection);
    m_liveScroll->setObjectName(QStringLiteral("liveScroll"));
    m_liveScroll->setFixedHeight(OverlayMetrics::liveTextHeight);
    m_liveScroll->setFrameShape(QFrame::NoFrame);
    m_liveScroll->setWidgetResizable(true);
    m_liveScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_liveScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_liveText = new QLabel;
    m_liveText->setObjectName(QStringLiteral("liveText"));
    m_liveText->setFont(Look::font(12));
    m_liveText->setWordWrap(true);
    m_liveText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_liveText->setTextInteractionFlags(Qt::NoTextInteraction);
    m_liveText->setTextFormat(Qt::PlainText);
    Look::setTextColor(m_liveText, Look::hudPrimaryText);
    m_liveScroll->setWidget(m_liveText);
    // The card shows through: the scroll area's viewport and its text paint no background of
    // their own (setWidget switches the text's on).
    m_liveScroll->viewport()->setAutoFillBackground(false);
    m_liveText->setAutoFillBackground(false);
    auto *scrollRow = new QHBoxLayout;
    scrollRow->setContentsMargins(16, 8, 16, 12);
    scrollRow->addWidget(m_liveScroll);
    live->addLayout(scrollRow);
    root->addWidget(m_liveSection);

    // The pulse runs forward and back: 1.0 → 1.18 → 1.0, eased both ways.
    m_scroll = new QVariantAnimation(this);
    m_scroll->setDuration(int(OverlayMetrics::liveTextScroll.count()));
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_liveScroll->verticalScrollBar()->setValue(value.toInt()); });
    m_pulse = new QVariantAnimation(this);
    m_pulse->setDuration(2 * pulseHalfPeriodMs);
    m_pulse->setStartValue(1.0);
    m_pulse->setKeyValueAt(0.5, pulseScale);
    m_pulse->setEndValue(1.0);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_indicator->setScale(value.toDouble()); });

    m_elapsedTick = new QTimer(this);
    m_elapsedTick->setTimerType(Qt::PreciseTimer);
    m_elapsedTick->setInterval(OverlayMetrics::elapsedTick);
    connect(m_elapsedTick, &QTimer::timeout, this, [this, &controller] {
        m_state.elapsedDescription = OverlayContent::elapsedText(controller.recordingDuration());
        refresh();
    });

    m_refreshing = true; // one refresh after all the first values are in
    m_subscriptions.push_back(controller.state().phase.subscribe([this](const DictationPhase &phase) {
        m_state.phase = phase;
        refresh();
    }));
    m_subscriptions.push_back(controller.state().livePartialText.subscribe([this](const QString &text) {
        const bool changed = text != m_state.livePartialText;
        m_state.livePartialText = text;
        refresh();
        if (changed)
            scrollLiveTextToEnd();
    }));
    m_subscriptions.push_back(controller.state().context.subscribe([this](const DictationContext &context) {
        m_state.context = context;
        refresh();
    }));
    m_subscriptions.push_back(controller.state().effectiveStyle.subscribe([this](const EffectiveStyle &effective) {
        m_state.style = StyleSummary{effective.style, effective.reason};
        refresh();
    }));
    m_subscriptions.push_back(controller.state().inputLevel.subscribe([this](float level) {
        m_state.inputLevel = level;
        refresh();
    }));
    m_subscriptions.push_back(controller.state().elapsedDescription.subscribe([this](const QString &elapsed) {
        m_state.elapsedDescription = elapsed;
        refresh();
    }));
    m_subscriptions.push_back(controller.state().polishFallbackLine.subscribe([this](const QString &line) {
        m_state.polishFallbackLine = line;
        refresh();
    }));
    m_subscriptions.push_back(controller.state().recordingRescued.subscribe([this](bool rescued) {
        m_state.recordingRescued = rescued;
        refresh();
    }));
    m_subscriptions.push_back(controller.state().isLongDictation.subscribe([this](bool isLong) {
        m_state.isLongDictation = isLong;
        refresh();
    }));
    m_subscriptions.push_back(controller.state().hotkeyBlocked.subscribe([this](bool blocked) {
        m_state.hotkeyBlocked = blocked;
        refresh();
    }));
    m_subscriptions.push_back(controller.state().hotkeyUse.subscribe([this](HotkeyUse use) {
        m_state.hotkeyUse = use;
        refresh();
    }));
    m_subscriptions.push_back(settings.showLevelMeter.subscribe([this](bool show) {
        m_state.showLevelMeter = show;
        refresh();
    }));
    m_refreshing = false;
    refresh();
}

OverlayView::~OverlayView() = default;

double OverlayView::indicatorScale() const
{
    return m_indicator->scale();
}

QSize OverlayView::sizeHint() const
{
    const int height = heightForWidth(OverlayMetrics::width);
    return {OverlayMetrics::width, height > 0 ? height : VisualEffectView::sizeHint().height()};
}

void OverlayView::refresh()
{
    if (m_refreshing)
        return;
    m_content = OverlayContent::of(m_state);
    const QColor accent = Look::color(m_content.accent);
    m_indicator->set(m_content.symbolName, accent);
    m_title->setText(m_content.title);
    Look::setTextColor(m_title, m_content.titleIsWarning ? Look::color(Brand::warning) : Look::hudPrimaryText);
    m_subtitle->setText(m_content.subtitle);

    m_badge->setVisible(m_content.targetBadge.has_value());
    m_badge->setText(m_content.targetBadge.value_or(QString()));
    m_meter->setVisible(m_content.showsMeter);
    m_meter->setFill(m_content.meterFill);
    m_meter->setAccessibleDescription(m_content.meterAccessibleValue);
    m_elapsed->setVisible(m_content.elapsed.has_value());
    m_elapsed->setText(m_content.elapsed.value_or(QString()));
    Look::setTextColor(m_elapsed, m_content.elapsedIsWarning ? Look::color(Brand::warning) : Look::hudSecondaryText);
    if (m_content.elapsed.has_value() != m_elapsedTick->isActive())
        m_content.elapsed ? m_elapsedTick->start() : m_elapsedTick->stop();

    m_liveSection->setVisible(m_content.liveText.has_value());
    m_liveText->setText(m_content.liveText.value_or(QString()));

    if (m_content.pulsing && m_pulse->state() != QAbstractAnimation::Running) {
        m_pulse->start();
    } else if (!m_content.pulsing && m_pulse->state() == QAbstractAnimation::Running) {
        m_pulse->stop();
        m_indicator->setScale(1.0);
    }
}

void OverlayView::scrollLiveTextToEnd()
{
    // After the label has taken its new height: the newest words slide into view, easing out.
    QTimer::singleShot(0, this, [this] {
        QScrollBar *bar = m_liveScroll->verticalScrollBar();
        if (bar->value() == bar->maximum())
            return;
        m_scroll->stop();
        m_scroll->setStartValue(bar->value());
        m_scroll->setEndValue(bar->maximum());
        m_scroll->start();
    });
}

double OverlayView::meterFillDrawn() const
{
    return m_meter->fill();
}
