#pragma once

#include <QColor>
#include <QFrame>

#include <optional>

// The hairline between the parts of a window, one pixel high. On the desktop's windows it takes
// the palette's mid colour when it paints, so it follows a changed colour scheme and looks the
// same under every widget style (a sunken QFrame line is two lines under some and none under
// others); the dark cards give their own colour.
class Divider final : public QFrame {
    Q_OBJECT
public:
    // strength < 1 fades the line, for rows inside a list.
    explicit Divider(QWidget *parent = nullptr, double strength = 1.0);
    Divider(const QColor &color, QWidget *parent);
    // A line from top to bottom, between columns.
    Divider(Qt::Orientation orientation, QWidget *parent);

    QColor lineColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_color;
    double m_strength = 1.0;
};
