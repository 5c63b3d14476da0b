#pragma once

#include "base/Brand.h"

#include <QFrame>

#include <optional>

class QLabel;

// A symbol beside a wrapping caption on a lightly tinted rounded box, in one colour: the
// clean-up status box, whose colour follows the mode (the secondary colour included).
class TintedBox final : public QFrame {
    Q_OBJECT
public:
    explicit TintedBox(QWidget *parent = nullptr);

    // None: the palette's secondary colour.
    void setContent(const QString &symbolName, const std::optional<Brand::Color> &colour, const QString &text);

    QString symbolName() const { return m_symbolName; }
    std::optional<Brand::Color> colour() const { return m_colour; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor tint() const;

    QLabel *m_symbol;
    QLabel *m_text;
    QString m_symbolName;
    std::optional<Brand::Color> m_colour;
};
