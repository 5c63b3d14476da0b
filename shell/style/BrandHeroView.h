#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QSpacerItem;
class QVBoxLayout;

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

    // For a short window: the texts alone, closer together, without the tile.
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    // The height of the full band, compact or not.
    int fullHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_topSpace;
    int m_bottomSpace;
    bool m_compact = false;
    int m_fullHeight = 0;
    QVBoxLayout *m_layout;
    QWidget *m_tile;
    QSpacerItem *m_belowTile;
    QSpacerItem *m_aboveTagline;
};
