#pragma once

#include "base/Brand.h"

#include <QWidget>

// The short rounded bar in the accent colour that leads a section heading and the product footer.
class AccentBar final : public QWidget {
    Q_OBJECT
public:
    AccentBar(QSize size, double cornerRadius, QWidget *parent = nullptr, Brand::Color color = Brand::primary);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_cornerRadius;
    Brand::Color m_color;
};
