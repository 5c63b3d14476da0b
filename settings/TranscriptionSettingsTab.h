#pragma once

#include "platform/core/Published.h"

#include <QWidget>

#include <vector>

class AppSettings;

// The "Transkription" section: which recognizer runs, and the classic one's on-device switch.
class TranscriptionSettingsTab final : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptionSettingsTab(AppSettings &settings, QWidget *parent = nullptr);

private:
    std::vector<Subscription> m_bindings;
};
