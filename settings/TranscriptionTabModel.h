#pragma once

#include "base/SettingEnums.h"
#include "settings/PickerOption.h"

#include <QString>

// What the Transcription tab offers and says about the chosen recognizer. On Linux recognition
// always stays on this machine, and the newer engine does not exist here.
struct TranscriptionTabModel {
    static QList<PickerOption<TranscriptionEngine>> engineOptions() { return enumOptions<TranscriptionEngine>(); }
    // The on-device toggle belongs to the classic recognizer only.
    static bool showsOnDeviceToggle(TranscriptionEngine engine) { return engine == TranscriptionEngine::pocketSphinx; }
    static QString caption(TranscriptionEngine engine);

    static const QString footer;
};
