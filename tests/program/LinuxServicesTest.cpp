// The real services, made without a desktop (offscreen, no session bus): every backend comes up
// and goes down again, and each engine yields the transcriber this system can run.

#include "base/SettingEnums.h"
#include "program/LinuxServices.h"
#include "speech/AppleSpeechTranscriber.h"
#include "speech/StreamingTranscriber.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(LinuxServicesTest, EachEngineYieldsTheTranscriberThisSystemRuns)
{
    LinuxServices services;
    const struct {
        TranscriptionEngine engine;
        bool expectClassic;
    } cases[] = {
        // No analyzer service exists on Linux: the controller must get none and fall back.
        {TranscriptionEngine::speechAnalyzer, false},
        {TranscriptionEngine::pocketSphinx, true},
    };
    const DictationServices dictation = services.dictationServices();
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.engine).toStdString());
        const auto transcriber = dictation.makeTranscriber(c.engine);
        EXPECT_EQ(transcriber != nullptr, c.expectClassic);
        if (transcriber) {
            EXPECT_NE(std::dynamic_pointer_cast<AppleSpeechTranscriber>(transcriber), nullptr);
            // Each dictation gets a transcriber of its own.
            EXPECT_NE(dictation.makeTranscriber(c.engine), transcriber);
        }
    }
}
