// The real services, made without a desktop (offscreen, no session bus): every backend comes up
// and goes down again, and each engine yields the transcriber this system can run.

#include "base/SettingEnums.h"
#include "platform/core/Folders.h"
#include "program/LinuxServices.h"
#include "speech/ClassicTranscriber.h"
#include "speech/SpeechAnalyzerTranscriber.h"
#include "speech/StreamingTranscriber.h"
#include "system/PermissionsManager.h"

#include "speech/WhisperTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

#ifdef QUILLMAR_WITHOUT_WHISPER
// A build without whisper.cpp: a model changes nothing, and the analyzer says why.
constexpr bool kWhisperBuilt = false;
#else
constexpr bool kWhisperBuilt = true;
#endif

} // namespace

TEST(LinuxServicesTest, EachEngineYieldsTheTranscriberThisSystemRuns)
{
    const QString models = Folders::programFolder() + QStringLiteral("/models/whisper");
    QDir(models).removeRecursively();
    struct Case {
        const char *what;
        bool whisperModel;
        TranscriptionEngine engine;
        bool expectAnalyzer;
        bool expectClassic;
    };
    const Case cases[] = {
        // Without a whisper model the controller gets none and falls back.
        {"analyzer, no model", false, TranscriptionEngine::speechAnalyzer, false, false},
        {"classic, no model", false, TranscriptionEngine::pocketSphinx, false, true},
        {"analyzer, a German model", true, TranscriptionEngine::speechAnalyzer, true, false},
        {"classic, a German model", true, TranscriptionEngine::pocketSphinx, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.whisperModel && !QFile::exists(models + QStringLiteral("/ggml-tiny.bin"))) {
            ASSERT_TRUE(WhisperTest::makeModel(models + QStringLiteral("/ggml-tiny.bin")));
        }
        LinuxServices services;
        const DictationServices dictation = services.dictationServices();
        ASSERT_TRUE(dictation.analyzerUnavailableReason);
        const Problem reason = dictation.analyzerUnavailableReason(QStringLiteral("de-DE"));
        EXPECT_EQ(reason.isNone(), c.whisperModel && kWhisperBuilt);
        if (!kWhisperBuilt) {
            EXPECT_TRUE(reason.reason().contains(QStringLiteral("ohne Whisper gebaut")));
        }
        // A whisper model counts for the speech step as a PocketSphinx model does.
        if (c.whisperModel && kWhisperBuilt) {
            EXPECT_TRUE(isGranted(services.permissions().speechState()));
        }
        const auto transcriber = dictation.makeTranscriber(c.engine);
        EXPECT_EQ(std::dynamic_pointer_cast<SpeechAnalyzerTranscriber>(transcriber) != nullptr, c.expectAnalyzer && kWhisperBuilt);
        EXPECT_EQ(std::dynamic_pointer_cast<ClassicTranscriber>(transcriber) != nullptr, c.expectClassic);
        // Each dictation gets a transcriber of its own.
        if (transcriber) {
            EXPECT_NE(dictation.makeTranscriber(c.engine), transcriber);
        }
    }
    QDir(models).removeRecursively();
}
