#pragma once

#include <QWidget>

// The translucent background of the overlay and the cards: a dark, slightly see-through rounded
// card with a thin brand-coloured border. The desktop has no blur behind windows, so a fill of
// fixed opacity stands in for it.
class VisualEffectView : public QWidget {
    Q_OBJECT
public:
    explicit VisualEffectView(int cornerRadius, QWidget *parent = nullptr);

    int cornerRadius() const { return m_cornerRadius; }
    // Without a compositor nothing shows through a window: the fill is drawn fully opaque, and the
    // panel cuts the rounded shape with a mask instead of with transparent corners.
    void setOpaque(bool opaque);
    bool isOpaque() const { return m_opaque; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_cornerRadius;
    bool m_opaque = false;
};
