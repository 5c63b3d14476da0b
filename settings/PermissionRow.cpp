#include "settings/PermissionRow.h"

#include "shell/style/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMarkSide = 16;
constexpr int kRowSpacing = 12;
static_assert(PermissionRow::textIndent == kMarkSide + kRowSpacing);
constexpr int kTextSpacing = 2;
// The desktop's "granted" green; the brand's success colour.
constexpr Brand::Color kGranted = Brand::success;

// Drawn, not taken from the icon theme: the mark must read the same under every theme.
QPixmap stateMark(bool granted, const QColor &secondary, qreal scale)
{
    QPixmap pixmap(QSize(kMarkSide, kMarkSide) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(1.5, 1.5, kMarkSide - 3, kMarkSide - 3);
    if (!granted) {
        painter.setPen(QPen(secondary, 1.5));
        painter.drawEllipse(circle);
        return pixmap;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Look::color(kGranted));
    painter.drawEllipse(circle);
    QPen tick(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(tick);
    painter.setBrush(Qt::NoBrush);
    const QPointF points[] = {{4.8, 8.3}, {7.0, 10.5}, {11.2, 5.8}};
    painter.drawPolyline(points, 3);
    return pixmap;
}

} // namespace

PermissionRow::PermissionRow(const PermissionsTabModel::Row &row, QWidget *parent)
    : PermissionRow(row.title, row.detail, true, parent)
{
    setRow(row);
}

void PermissionRow::setRow(const PermissionsTabModel::Row &row)
{
    m_button = row.button;
    if (!m_button.isEmpty())
        m_open->setText(m_button);
    setDetail(row.detail);
    setState(row.state);
}

PermissionRow::PermissionRow(const PermissionsTabModel::NeedRow &row, QWidget *parent)
    : PermissionRow(row.title, row.detail, false, parent)
{
    // A missing need's detail says what to do, longer than a permission's line.
    m_detail->setWordWrap(true);
    setNeed(row);
}

PermissionRow::PermissionRow(const QString &titleText, const QString &detailText, bool withButton, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowSpacing);
    m_mark = new QLabel(this);
    m_mark->setObjectName(QStringLiteral("permissionMark"));
    m_mark->setFixedSize(kMarkSide, kMarkSide);
    layout->addWidget(m_mark, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kTextSpacing);
    m_title = new QLabel(titleText, this);
    m_title->setObjectName(QStringLiteral("permissionTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Look::font(13, QFont::DemiBold));
    texts->addWidget(m_title);
    m_detail = new QLabel(detailText, this);
    m_detail->setObjectName(QStringLiteral("permissionDetail"));
    m_detail->setTextFormat(Qt::PlainText);
    Look::styleCaption(m_detail);
    texts->addWidget(m_detail);
    layout->addLayout(texts, 1);
    if (!withButton)
        return;
    m_open = new QPushButton(QStringLiteral("Öffnen…"), this);
    m_open->setObjectName(QStringLiteral("openSettings"));
    layout->addWidget(m_open, 0, Qt::AlignTop);
    connect(m_open, &QPushButton::clicked, this, &PermissionRow::openRequested);
}

void PermissionRow::setNeed(const PermissionsTabModel::NeedRow &row)
{
    m_title->setText(row.title);
    m_detail->setText(row.detail);
    setState(row.served ? PermissionState::granted : PermissionState::notDetermined);
    // A need is served or not; "erteilt" would name a permission the user never gave.
    m_mark->setAccessibleName(row.served ? QStringLiteral("Vorhanden") : QStringLiteral("Fehlt"));
}

void PermissionRow::setDetail(const QString &detail)
{
    m_detail->setText(detail);
}

void PermissionRow::setState(PermissionState state)
{
    m_state = state;
    m_mark->setPixmap(stateMark(isGranted(state), Look::secondaryText(this), devicePixelRatioF()));
    m_mark->setAccessibleName(isGranted(state) ? QStringLiteral("Erteilt") : QStringLiteral("Nicht erteilt"));
    if (m_open)
        m_open->setVisible(!isGranted(state) && !m_button.isEmpty());
}
