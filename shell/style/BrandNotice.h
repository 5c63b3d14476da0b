#pragma once

#include "base/Brand.h"

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

// A tinted notice box: a symbol beside a short explanation, in the brand's accent colour or, for
// cautions, in the warning colour. It takes the full width offered and wraps its text.
class BrandNotice final : public QWidget {
    Q_OBJECT
public:
    enum class Tone { neutral, warning };

    // Every tinted part of the notice uses this one colour.
    static Brand::Color accent(Tone tone);

    BrandNotice(Tone tone, const QString &symbolName, const QString &text, QWidget *parent = nullptr);
    // The notice takes ownership of the content and gives it the notice's text size.
    BrandNotice(Tone tone, const QString &symbolName, QWidget *content, QWidget *parent = nullptr);

    Tone tone() const { return m_tone; }
    void setTone(Tone tone);
    QString symbolName() const { return m_symbolName; }
    void setSymbolName(const QString &symbolName);
    // The text of a notice made with a text; empty for one made with a content widget.
    QString text() const;
    void setText(const QString &text);
    QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void setContent(QWidget *content);
    void refreshSymbol();

    Tone m_tone;
    QString m_symbolName;
    QLabel *m_symbol = nullptr;
    QLabel *m_text = nullptr;
    QWidget *m_content = nullptr;
    QHBoxLayout *m_layout = nullptr;
};
