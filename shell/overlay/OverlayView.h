#pragma once

#include "shell/overlay/OverlayContent.h"
#include "shell/panels/VisualEffectView.h"

#include "platform/core/Published.h"

#include <vector>

class AppSettings;
class DictationControllerLink;
class QLabel;
class QScrollArea;
class QTimer;
class QVariantAnimation;

// The card inside the recording overlay: the phase's symbol, title and subtitle, the target
// application, the level, the elapsed time and the live text. It follows the controller and the
// settings and keeps its own copy of what it shows, so it never reads a controller that is gone.
class OverlayView final : public VisualEffectView {
    Q_OBJECT
public:
    OverlayView(DictationControllerLink &controller, AppSettings &settings, QWidget *parent = nullptr);
    ~OverlayView() override;

    const OverlayState &state() const { return m_state; }
    const OverlayContent &content() const { return m_content; }
    // The indicator circle's current scale (1.0 at rest, up to 1.18 while pulsing).
    double indicatorScale() const;
    // The level meter's bar width as drawn now (it glides to content().meterFill).
    double meterFillDrawn() const;

    // Always the card's fixed width, and the height its wrapped texts need at that width.
    QSize sizeHint() const override;

private:
    class Indicator;
    class LevelMeter;

    void refresh();
    void scrollLiveTextToEnd();

    OverlayState m_state;
    OverlayContent m_content;
    Indicator *m_indicator = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_badge = nullptr;
    LevelMeter *m_meter = nullptr;
    QLabel *m_elapsed = nullptr;
    QWidget *m_liveSection = nullptr;
    QScrollArea *m_liveScroll = nullptr;
    QLabel *m_liveText = nullptr;
    QVariantAnimation *m_pulse = nullptr;
    QVariantAnimation *m_scroll = nullptr;
    QTimer *m_elapsedTick = nullptr;
    bool m_refreshing = false;
    std::vector<Subscription> m_subscriptions;
};
