#pragma once

#include "shell/coordinator/SettingsSection.h"

#include <QString>

// The sidebar row of a section: its German title and its symbol name.
QString title(SettingsSection section);
QString systemImage(SettingsSection section);
