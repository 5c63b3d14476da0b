#pragma once

#include <QWidget>

class QVariantAnimation;

// The probe's bar: a faint track and a filled capsule whose width follows the input level.
class LevelMeter final : public QWidget {
    Q_OBJECT
public:
    explicit LevelMeter(QWidget *parent = nullptr);

    // 0 (silence) to 1 (full scale); the fill moves there over a short linear animation.
    void setLevel(float level);
    // The width the fill is heading for.
    double targetFill() const { return m_target; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_animation;
    double m_fill;
    double m_target;
};
