#include "shell/style/FlowLayout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addStretch()
{
    m_trailingFrom = int(m_items.size());
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    if (m_trailingFrom > index)
        --m_trailingFrom;
    return m_items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: every other can go to a line of its own.
    QSize size;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // All in one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins margins = contentsMargins();
    return QSize(width + std::max(0, shown - 1) * std::max(0, spacing()) + margins.left() + margins.right(),
                 height + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = std::max(0, spacing());
    const int trailingFrom = m_trailingFrom < 0 ? int(m_items.size()) : m_trailingFrom;
    // Lines of item indices, each as many as fit (at least one).
    QList<QList<int>> lines;
    int lineWidth = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->isEmpty())
            continue;
        const int width = std::min(m_items[i]->sizeHint().width(), area.width());
        if (!lines.isEmpty() && lineWidth + gap + width <= area.width()) {
            lines.back().append(i);
            lineWidth += gap + width;
        } else {
            lines.append(QList<int>{i});
            lineWidth = width;
        }
    }
    int top = area.top();
    for (const QList<int> &line : lines) {
        int height = 0;
        for (const int i : line)
            height = std::max(height, m_items[i]->sizeHint().height());
        if (place) {
            int left = area.left();
            for (const int i : line) {
                if (i >= trailingFrom)
                    break;
                const int width = std::min(m_items[i]->sizeHint().width(), area.width());
                m_items[i]->setGeometry(QRect(left, top, width, height));
                left += width + gap;
            }
            int right = area.right() + 1;
            for (auto it = line.rbegin(); it != line.rend() && *it >= trailingFrom; ++it) {
                const int width = std::min(m_items[*it]->sizeHint().width(), area.width());
                m_items[*it]->setGeometry(QRect(right - width, top, width, height));
                right -= width + gap;
            }
        }
        top += height + gap;
    }
    const int used = lines.isEmpty() ? 0 : top - gap - area.top();
    const QMargins margins = contentsMargins();
    return used + margins.top() + margins.bottom();
}
