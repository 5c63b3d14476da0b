#pragma once

#include "base/SettingEnums.h"
#include "settings/PickerOption.h"

#include <QString>
#include <QStringList>

class SpeechModels;

// What the Transcription tab offers and says about the chosen recognizer. On Linux recognition
// always stays on this machine, and the newer engine does not exist here.
struct TranscriptionTabModel {
    static QList<PickerOption<TranscriptionEngine>> engineOptions() { return enumOptions<TranscriptionEngine>(); }
    // The on-device toggle belongs to the classic recognizer only.
    static bool showsOnDeviceToggle(TranscriptionEngine engine) { return engine == TranscriptionEngine::pocketSphinx; }
    static QString caption(TranscriptionEngine engine);

    static const QString footer;
    static const QString modelHeadline;

    // One line per dictation language: the whisper model file that serves it and its size class,
    // or why none does and what to do about it.
    static QStringList modelLines(const SpeechModels &models);
};
