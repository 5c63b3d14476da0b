#pragma once

#include "platform/core/NoteSink.h"
#include "platform/services/SpeechRecognizer.h"

#include <QString>

#include <functional>
#include <memory>

// The speech-recognition service on PocketSphinx: streaming decoding of 16 kHz mono on one worker
// thread per task, cut into utterances at the pauses (SegmentedRecognitionTask), partial
// hypotheses as partial results, the joined final hypotheses at the end of the audio. Always on
// the device; there is no permission to ask for.
//
// A language is installed when a model for it is found: first a folder `<userModelRoot>/<locale>/`
// (an acoustic model folder with its `mdef`, one `.lm.bin`/`.lm`/`.dmp` language model and one
// `.dict`/`.dic` dictionary inside), then, for en-US, the system's model.
class SpeechRecognizerPocketSphinx final : public SpeechRecognizerService {
public:
    // Empty userModelRoot: the "models" folder of the program folder, looked up on each call.
    explicit SpeechRecognizerPocketSphinx(NoteSink note = {}, QString systemModelFolder = defaultSystemModelFolder(),
                                          QString userModelRoot = {});
    ~SpeechRecognizerPocketSphinx() override;

    SpeechAuthorizationStatus authorizationStatus() const override;
    std::unique_ptr<SpeechRecognizer> makeRecognizer(const QString &localeIdentifier) override;
    bool hasRecognizer(const QString &localeIdentifier) const override;
    bool hasAnyRecognizer() const override;
    // Names the folder a model for the locale goes into.
    QString installAdvice(const QString &localeIdentifier) const override;

    // The folder of Debian's English model (package pocketsphinx-en-us).
    static QString defaultSystemModelFolder();

    struct DecoderPool;

private:
    QString userModelRoot() const;

    NoteSink m_note;
    QString m_systemModelFolder;
    QString m_userModelRoot;
    std::shared_ptr<DecoderPool> m_pool;
};
