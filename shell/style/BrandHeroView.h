#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The dark header band that opens the onboarding and About windows: the brand tile, the product
// name, the byline and the tagline on the night colour, spanning the window's width.
class BrandHeroView : public QWidget {
    Q_OBJECT
public:
    static constexpr int squircleSide = 72;
    // The maker named in the byline.
    static const QString author;

    explicit BrandHeroView(int topInset = 0, int bottomPadding = 34, QWidget *parent = nullptr);

    int topSpace() const { return m_topSpace; }
    int bottomSpace() const { return m_bottomSpace; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_topSpace;
    int m_bottomSpace;
};
