#include "shell/style/FormSection.h"

#include "shell/style/Divider.h"
#include "shell/style/Look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

FormSection::FormSection(const QString &headline, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!headline.isEmpty()) {
        auto *title = new QLabel(headline, this);
        title->setObjectName(QStringLiteral("formSectionHeadline"));
        title->setFont(Look::font(13, QFont::DemiBold));
        layout->addWidget(title);
    }
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    layout->addLayout(m_rows);
    m_footer = new QLabel(this);
    m_footer->setObjectName(QStringLiteral("formSectionFooter"));
    m_footer->setTextFormat(Qt::PlainText);
    Look::styleCaption(m_footer);
    m_footer->hide();
    layout->addWidget(m_footer);
    m_divider = new Divider(this);
    layout->addSpacing(4);
    layout->addWidget(m_divider);
}

void FormSection::addRow(QWidget *row)
{
    row->setParent(this);
    m_rows->addWidget(row);
}

QWidget *FormSection::addRow(const QString &label, QWidget *field)
{
    auto *line = new QWidget(this);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel(label, line);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    layout->addStretch(1);
    field->setParent(line);
    // Screen readers relate the field to its row's label.
    text->setBuddy(field);
    layout->addWidget(field);
    m_rows->addWidget(line);
    return line;
}

void FormSection::setDividerVisible(bool visible)
{
    m_divider->setVisible(visible);
}

void FormSection::setFooter(const QString &caption)
{
    m_footer->setText(caption);
    m_footer->setVisible(!caption.isEmpty());
}
