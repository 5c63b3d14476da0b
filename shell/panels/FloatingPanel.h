#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QScreen;

// A frameless tool window that floats above ordinary windows at the bottom centre of the screen
// under the pointer and never takes the keyboard focus from the application the user writes in.
// It follows its content's size and keeps its bottom edge in place when that size changes.
class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    enum class Clicks { passThrough, accepted };

    // The panel takes ownership of the content.
    FloatingPanel(std::unique_ptr<QWidget> content, Clicks clicks);

    QWidget *content() const { return m_content; }
    // Moves the panel to its place on the screen under the pointer; without screens it stays.
    void positionAtBottomCenter();
    // Shows the panel without activating the program.
    void showWithoutActivating();
    void hidePanel();
    // Without a compositor a window's transparent corners show black: the panel then takes the
    // rounded shape of its content as a window mask, and the content is drawn opaque.
    void setCompositing(bool compositing);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeOn(QScreen *screen);
    void updateShape();

    QWidget *m_content = nullptr;
    QPointer<QScreen> m_screen;
    bool m_compositing = true;
};
