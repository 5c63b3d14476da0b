#pragma once

#include "platform/core/AudioBuffer.h"
#include "speech/TranscriptionError.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

// The one interface through which the dictation controller talks to speech recognition.
//
// One transcriber serves one dictation: connect partialResult, set contextualStrings, begin(), feed
// every captured buffer into append(), then await finish() — or cancel(). Engines are always
// owned by a std::shared_ptr (make them with their create()): result callbacks and the recorder's
// buffer callback hold them weakly.
class StreamingTranscriber : public QObject {
    Q_OBJECT
public:
    // How long finish() waits for the final transcript before it settles for the latest text.
    static constexpr std::chrono::milliseconds defaultFinishBound{12000};

    ~StreamingTranscriber() override = default;

    // Recognition hints (names, legal terms); set before begin(); empty by default.
    virtual void setContextualStrings(QStringList strings) = 0;
    virtual QStringList contextualStrings() const = 0;

    // Main thread. Starts recognizing for the locale; onDeviceOnly asks for recognition on this
    // machine only. Throws TranscriptionError.
    virtual void begin(const QLocale &locale, bool onDeviceOnly) = 0;

    // Capture thread, for every buffer in the recorder's format. Never blocks; copies what it keeps.
    virtual void append(const AudioBuffer &buffer) = 0;

    // Main thread. Ends the audio, waits for the final transcript and returns it. Throws
    // TranscriptionError when the recognizer failed before any text, also when it failed before
    // finish() was called.
    virtual QCoro::Task<QString> finish() = 0;

    // Main thread. Abandons the recognition; a waiting finish() returns.
    virtual void cancel() = 0;

    // Main thread, after finish(): whether the text finish() returned may lack its end: it gave up
    // waiting for the final transcript and returned the latest partial one, or the recognizer
    // failed after some text. An empty text with this set is a bound that ran out before anything
    // was recognized, not a dictation in which nothing was heard.
    virtual bool finishWasCut() const { return false; }

signals:
    // The whole transcript recognized so far (not a difference) each time it changes; the engine
    // decides the thread (the analyzer's comes from its result task), so listeners hop themselves.
    void partialResult(const QString &text);
};

// "de-DE" form of a locale, as the recognizers name their languages.
QString recognizerLocaleIdentifier(const QLocale &locale);
