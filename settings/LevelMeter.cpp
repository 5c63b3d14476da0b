#include "settings/LevelMeter.h"

#include "base/Brand.h"
#include "settings/AudioTabModel.h"
#include "shell/style/Look.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
constexpr double kTrackOpacity = 0.18;

void capsule(QPainter &painter, double width, const QColor &colour)
{
    QPainterPath path;
    const double height = AudioTabModel::meterHeight;
    path.addRoundedRect(QRectF(0, 0, width, height), height / 2, height / 2);
    painter.fillPath(path, colour);
}
} // namespace

LevelMeter::LevelMeter(QWidget *parent)
    : QWidget(parent), m_animation(new QVariantAnimation(this)), m_fill(AudioTabModel::meterFill(0)),
      m_target(m_fill)
{
    setAccessibleName(QStringLiteral("Eingangspegel"));
    setFixedSize(sizeHint());
    m_animation->setDuration(AudioTabModel::meterAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_fill = value.toDouble();
        update();
    });
}

QSize LevelMeter::sizeHint() const
{
    return QSize(int(AudioTabModel::meterWidth), int(AudioTabModel::meterHeight));
}

void LevelMeter::setLevel(float level)
{
    m_target = AudioTabModel::meterFill(level);
    m_animation->stop();
    m_animation->setStartValue(m_fill);
    m_animation->setEndValue(m_target);
    m_animation->start();
}

void LevelMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = Look::secondaryText(this);
    track.setAlphaF(float(kTrackOpacity));
    capsule(painter, AudioTabModel::meterWidth, track);
    capsule(painter, m_fill, Look::color(Brand::primary));
}
