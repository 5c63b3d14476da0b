#pragma once

#include "platform/core/Published.h"

#include <QWidget>

#include <vector>

class AppSettings;
class LanguageModel;

// The "Bereinigung" section: the clean-up mode with what it will really do here, the writing
// style, the context-aware style, and where dictated text goes.
class EnhancementSettingsTab final : public QWidget {
    Q_OBJECT
public:
    EnhancementSettingsTab(AppSettings &settings, const LanguageModel &model, QWidget *parent = nullptr);

private:
    std::vector<Subscription> m_bindings;
};
