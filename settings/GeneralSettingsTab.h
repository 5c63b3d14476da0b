#pragma once

#include "platform/core/Published.h"
#include "platform/services/HotkeyTrigger.h"

#include <QWidget>

#include <vector>

class AppSettings;

// The "Allgemein" section: the hotkey, the dictation language, the spoken commands and the
// update check at launch, each written to the store at once.
class GeneralSettingsTab final : public QWidget {
    Q_OBJECT
public:
    explicit GeneralSettingsTab(AppSettings &settings,
                                HotkeyTrigger::Reports hotkeyReports = HotkeyTrigger::Reports::pressAndRelease,
                                QWidget *parent = nullptr);

private:
    std::vector<Subscription> m_bindings;
};
