#include "shell/style/MarrowFootnote.h"

#include "base/Brand.h"
#include "platform/services/Workspace.h"
#include "shell/style/AccentBar.h"
#include "shell/style/CannotOpenNotice.h"
#include "shell/style/LinkButton.h"
#include "shell/style/Look.h"

#include <QHBoxLayout>
#include <QLabel>

MarrowFootnote::MarrowFootnote(Workspace &workspace, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("marrowFootnote"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    layout->addWidget(new AccentBar(QSize(3, 11), 2, this), 0, Qt::AlignVCenter);
    auto *name = new QLabel(Brand::productName, this);
    name->setObjectName(QStringLiteral("marrowFootnoteName"));
    name->setTextFormat(Qt::PlainText);
    name->setFont(Look::font(10));
    Look::setTextColor(name, Look::secondaryText(name));
    layout->addWidget(name, 0, Qt::AlignVCenter);
    m_link = new LinkButton(Brand::marrowURLLabel, 10, Look::color(Brand::primaryDeep), true, this);
    m_link->setObjectName(QStringLiteral("marrowFootnoteLink"));
    m_link->setToolTip(Brand::marrowURLLabel + QStringLiteral(" im Browser öffnen"));
    m_link->setAccessibleName(QStringLiteral("Website ") + Brand::marrowURLLabel + QStringLiteral(" öffnen"));
    connect(m_link, &LinkButton::clicked, this, [this, &workspace] { CannotOpenNotice::openLink(workspace, Brand::marrowURL(), this); });
    layout->addWidget(m_link, 0, Qt::AlignVCenter);
    layout->addStretch(1);
}
