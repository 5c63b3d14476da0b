#pragma once

#include <QAbstractButton>
#include <QColor>

// A text that acts as a link: no frame, the designed size and colour, optionally underlined, the
// pointing hand on hover. It takes no keyboard focus from the mouse, so a click in a window that
// must not be activated still works.
class LinkButton final : public QAbstractButton {
    Q_OBJECT
public:
    LinkButton(const QString &text, double designPoints, const QColor &color, bool underlined,
               QWidget *parent = nullptr, QFont::Weight weight = QFont::Normal);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
