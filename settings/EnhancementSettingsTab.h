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
    EnhancementSettingsTab(AppSettings &settings, LanguageModel &model, QWidget *parent = nullptr);

protected:
    // The status box says what happens now: the model server is asked again each time it shows.
    void showEvent(QShowEvent *event) override;

private:
    void lookForModel();

    AppSettings &m_settings;
    LanguageModel &m_model;
    std::vector<Subscription> m_bindings;
};
