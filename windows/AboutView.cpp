#include "windows/AboutView.h"

#include "base/Brand.h"
#include "platform/services/Workspace.h"
#include "shell/style/BrandHeroView.h"
#include "shell/style/CannotOpenNotice.h"
#include "shell/style/LinkButton.h"
#include "shell/style/Look.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#ifndef QUILLMAR_BUILD_NUMBER
#define QUILLMAR_BUILD_NUMBER ""
#endif

namespace AboutContent {

QString versionText(const std::optional<QString> &shortVersion, const std::optional<QString> &build)
{
    const QString version = shortVersion && !shortVersion->isEmpty() ? *shortVersion : QStringLiteral("1.0");
    QString text = QStringLiteral("Version ") + version;
    if (build && !build->isEmpty() && *build != version)
        text += QStringLiteral(" (") + *build + QLatin1Char(')');
    return text;
}

QString versionText()
{
    const QString build = QStringLiteral(QUILLMAR_BUILD_NUMBER);
    return versionText(QCoreApplication::applicationVersion(),
                       build.isEmpty() ? std::nullopt : std::optional<QString>(build));
}

QString creditLine()
{
    return QStringLiteral("Entwickelt von ") + Brand::marrowName + QStringLiteral(" für die rechtliche Betreuung.");
}

QString hostName()
{
    return Brand::marrowURL().host();
}

} // namespace AboutContent

namespace {

QLabel *detail(const QString &text, QFont font, double opacity, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    Look::setTextColor(label, color);
    return label;
}

} // namespace

AboutView::AboutView(Workspace &workspace, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("about"));
    setFixedWidth(fixedWidth);
    // The night colour also under the window's edges.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Look::color(Brand::night));
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 30);
    layout->setSpacing(0);
    layout->addWidget(new BrandHeroView(6, 28, this));

    auto *details = new QVBoxLayout;
    details->setSpacing(7);
    details->addWidget(detail(AboutContent::versionText(), Look::font(11.5, QFont::Medium), 0.75, "version", this));
    details->addWidget(detail(AboutContent::creditLine(), Look::font(10.5), 0.45, "credit", this));
    const QString host = AboutContent::hostName();
    auto *link = new LinkButton(host, 10.5, Look::color(Brand::heroAccent), false, this);
    link->setObjectName(QStringLiteral("link"));
    link->setToolTip(host + QStringLiteral(" öffnen"));
    connect(link, &LinkButton::clicked, this, [this, &workspace] { CannotOpenNotice::openLink(workspace, Brand::marrowURL(), this); });
    details->addSpacing(5);
    details->addWidget(link, 0, Qt::AlignHCenter);
    layout->addLayout(details);
}
