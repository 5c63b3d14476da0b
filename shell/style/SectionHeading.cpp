#include "shell/style/SectionHeading.h"

#include "shell/style/AccentBar.h"
#include "shell/style/Look.h"

#include <QHBoxLayout>
#include <QLabel>

SectionHeading::SectionHeading(const QString &text, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sectionHeading"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(7);
    layout->addWidget(new AccentBar(QSize(3, 13), 1.5, this), 0, Qt::AlignVCenter);
    m_label = new QLabel(text, this);
    m_label->setObjectName(QStringLiteral("sectionHeadingText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Look::font(13, QFont::DemiBold));
    m_label->setWordWrap(true);
    layout->addWidget(m_label, 1, Qt::AlignVCenter);
}

QString SectionHeading::text() const
{
    return m_label->text();
}

void SectionHeading::setText(const QString &text)
{
    m_label->setText(text);
}
