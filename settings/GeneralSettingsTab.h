#pragma once

#include "platform/core/Published.h"
#include "settings/GeneralTabModel.h"

#include <QWidget>

#include <vector>

class AppSettings;

// The "Allgemein" section: the hotkey, the dictation language, the spoken commands and the
// update check at launch, each written to the store at once; where the model offers it, the
// choice to hold the hotkey by reading the keyboard devices.
class GeneralSettingsTab final : public QWidget {
    Q_OBJECT
public:
    explicit GeneralSettingsTab(AppSettings &settings, GeneralTabModel model = {}, QWidget *parent = nullptr);

private:
    std::vector<Subscription> m_bindings;
};
