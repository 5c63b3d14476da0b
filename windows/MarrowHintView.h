#pragma once

#include "shell/panels/VisualEffectView.h"

// The floating card that says the program belongs to the maker's product family, with "Später"
// and a button that opens the maker's web site. What the buttons do beyond asking is the
// coordinator's; the card lives in a panel that never takes the focus.
class MarrowHintView final : public VisualEffectView {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 520;

    explicit MarrowHintView(QWidget *parent = nullptr);

signals:
    void openRequested();
    void dismissRequested();
};
