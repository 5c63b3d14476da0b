#pragma once

#include "shell/panels/VisualEffectView.h"

#include <QString>

struct CorrectionSuggestion;

// What the correction card shows for one suggestion; both words verbatim.
struct CorrectionSuggestionContent {
    QString title;
    QString recognized;
    QString corrected;
    QString dismissTitle;
    QString acceptTitle;

    static CorrectionSuggestionContent of(const CorrectionSuggestion &suggestion);
};

// The floating card that asks whether a word the user corrected goes into the dictionary: the
// recognised text struck through, an arrow, the corrected word, "Nein" and "Übernehmen". It lives
// in a panel that never takes the focus, so its buttons work by mouse alone.
class CorrectionSuggestionView final : public VisualEffectView {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 440;

    explicit CorrectionSuggestionView(const CorrectionSuggestion &suggestion, QWidget *parent = nullptr);

signals:
    void acceptRequested();
    void dismissRequested();
};
