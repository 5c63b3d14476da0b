#pragma once

#include "platform/core/Published.h"

#include <QWidget>

#include <vector>

class AppSettings;

// The "Verlauf & Lernen" section: what the history keeps and whether corrections are watched.
class PrivacySettingsTab final : public QWidget {
    Q_OBJECT
public:
    explicit PrivacySettingsTab(AppSettings &settings, QWidget *parent = nullptr);

private:
    std::vector<Subscription> m_bindings;
};
