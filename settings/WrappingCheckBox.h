#pragma once

#include <QCheckBox>

// A check box whose text goes on in further lines where the page is too narrow for it (a large
// font on a small screen), instead of being cut off at the page's edge. Clicking anywhere on it,
// the text included, toggles it.
class WrappingCheckBox final : public QCheckBox {
    Q_OBJECT
public:
    explicit WrappingCheckBox(const QString &text, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    // Where the indicator ends and the text begins.
    int textLeft() const;
    // Where the first line of text begins, level with a one-line check box's.
    int textTop() const;
    QRect textRect(int width) const;
};
