#pragma once

#include <QWidget>

// The brand's small tile: the white glyph on a rounded square of the primary colour (the header of
// the sibling-product window, the hint card).
class BrandTile final : public QWidget {
    Q_OBJECT
public:
    BrandTile(int side, double cornerRadius, int glyphSide, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_cornerRadius;
    int m_glyphSide;
};
