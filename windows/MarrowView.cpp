#include "windows/MarrowView.h"

#include "base/Brand.h"
#include "platform/services/Workspace.h"
#include "shell/style/CannotOpenNotice.h"
#include "shell/style/LinkButton.h"
#include "shell/style/Look.h"
#include "windows/MarrowContent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A bullet: a small disc of the primary colour.
class Dot final : public QWidget {
public:
    explicit Dot(QWidget *parent) : QWidget(parent) { setFixedSize(5, 5); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Look::color(Brand::primary));
        painter.drawEllipse(QRectF(rect()));
    }
};

QLabel *wrapping(const QString &text, QFont font, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QWidget *header(QWidget *parent)
{
    const Look::HeaderBand header = Look::headerBand(parent);
    QWidget *band = header.band;
    QHBoxLayout *row = header.row;
    auto *name = new QLabel(Brand::marrowName, band);
    name->setObjectName(QStringLiteral("marrowName"));
    name->setFont(Look::trackedFont(19, QFont::Medium, -0.3));
    Look::setTextColor(name, Qt::white);
    row->addWidget(name);
    row->addStretch(1);
    return band;
}

} // namespace

MarrowView::MarrowView(Workspace &workspace, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("marrow"));
    setFixedWidth(fixedWidth);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(header(this));

    auto *body = new QVBoxLayout;
    const int wide = int(Brand::Spacing::wide);
    body->setContentsMargins(wide, wide, wide, wide);
    body->setSpacing(int(Brand::Spacing::normal));
    body->addWidget(wrapping(MarrowContent::headline(), Look::font(15, QFont::DemiBold), "headline", this));

    auto *bullets = new QVBoxLayout;
    bullets->setSpacing(7);
    for (const QString &point : MarrowContent::points()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(9);
        // The disc sits on the first line of its text.
        auto *dotColumn = new QVBoxLayout;
        dotColumn->setContentsMargins(0, 6, 0, 0);
        dotColumn->addWidget(new Dot(this));
        dotColumn->addStretch(1);
        row->addLayout(dotColumn);
        row->addWidget(wrapping(point, Look::font(13), "point", this), 1);
        bullets->addLayout(row);
    }
    body->addLayout(bullets);

    auto *link = new LinkButton(MarrowContent::linkLabel(), 15, Look::color(Brand::primaryDeep), true, this, QFont::Medium);
    link->setObjectName(QStringLiteral("link"));
    link->setToolTip(MarrowContent::linkToolTip());
    link->setAccessibleName(MarrowContent::linkAccessibleName());
    connect(link, &LinkButton::clicked, this, [this, &workspace] { CannotOpenNotice::openLink(workspace, Brand::marrowURL(), this); });
    body->addSpacing(2);
    body->addWidget(link);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    auto *close = new QPushButton(MarrowContent::closeTitle(), this);
    close->setObjectName(QStringLiteral("close"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QPushButton::clicked, this, &MarrowView::closeRequested);
    closeRow->addWidget(close);
    body->addSpacing(int(Brand::Spacing::tight));
    body->addLayout(closeRow);
    root->addLayout(body);
}
