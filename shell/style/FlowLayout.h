#pragma once

#include <QLayout>
#include <QList>

// A row of buttons that goes on in a second line where the window is too narrow for one, instead
// of cutting the last button off: each line as wide as it needs, the items after the stretch
// (addStretch) at the right end of their line. Its height follows its width.
class FlowLayout final : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr);
    ~FlowLayout() override;
    FlowLayout(const FlowLayout &) = delete;
    FlowLayout &operator=(const FlowLayout &) = delete;

    // The items added after this stand at the right end of their line.
    void addStretch();

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items inside `rect` (only measures when `place` is false); the height used.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
    // The first item that stands at the right end; count() when none does.
    int m_trailingFrom = -1;
};
