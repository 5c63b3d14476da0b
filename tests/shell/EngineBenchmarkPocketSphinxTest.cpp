// The engine comparison through the real PocketSphinx engine on the built-in recording, at real
// pace (about a minute: two runs of 28.5 s). German where a German model is installed, else the
// system's English model: the run must finish and log its timings either way.

#include "shell/selftest/EngineBenchmark.h"

#include "platform/core/Clock.h"
#include "platform/linux/audio/AudioFilesSndfile.h"
#include "platform/linux/pocketsphinx/SpeechRecognizerPocketSphinx.h"
#include "shell/selftest/TestRecordings.h"
#include "speech/ClassicTranscriber.h"

#include "SelfTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Two runs at real pace plus decoding; only a hang gets near it.
constexpr auto kComparisonDeadline = 180s;

} // namespace

TEST(EngineBenchmarkPocketSphinx, TheBuiltInRecordingGoesThroughTheRealEngine)
{
    SpeechRecognizerPocketSphinx engine;
    QLocale locale(QLocale::German, QLocale::Germany);
    if (!engine.makeRecognizer(QStringLiteral("de-DE"))) {
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
        if (!engine.makeRecognizer(QStringLiteral("en-US")))
            GTEST_SKIP() << "no PocketSphinx model installed (pocketsphinx-en-us)";
    }
    SelfTestSupport::clearLog();
    AudioFilesSndfile files;
    TestRecordings recordings; // the embedded ones
    std::vector<EngineBenchmark::Measurement> measurements;
    bool done = false;
    [](EngineBenchmark::Services services, EngineBenchmark::Settings settings,
       std::vector<EngineBenchmark::Measurement> &out, bool &done) -> QCoro::Task<> {
        out = co_await EngineBenchmark::run(std::move(services), std::move(settings));
        done = true;
    }({{{QStringLiteral("PocketSphinx"), [&engine] { return ClassicTranscriber::create(engine); }}},
       files,
       Clock::system(),
       recordings},
      {locale, {QStringLiteral("Betreuung"), QStringLiteral("Amtsgericht")}}, measurements, done);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }, kComparisonDeadline));

    const QStringList logged = SelfTestSupport::entries(QStringLiteral("bench"));
    for (const QString &entry : logged)
        std::printf("%s\n", qPrintable(entry));
    ASSERT_EQ(measurements.size(), 2u);
    for (const EngineBenchmark::Measurement &m : measurements) {
        SCOPED_TRACE(m.withVocabulary ? "with vocabulary" : "without vocabulary");
        // An English model may hear nothing it knows in German speech; that is a FEHLER line, still no hang.
        if (m.error) {
            EXPECT_EQ(*m.error, QStringLiteral("kein Text erkannt"));
            continue;
        }
        EXPECT_NE(m.text, EngineBenchmark::timeoutText);
        EXPECT_LT(m.secondsAfterRelease, EngineBenchmark::timeout.count());
    }
    ASSERT_EQ(logged.size(), 6);
    EXPECT_EQ(logged.first(), QStringLiteral("=== Engine-Vergleich, Testdiktat 28,5 s ==="));
    EXPECT_EQ(logged.last(), QStringLiteral("=== Ende Engine-Vergleich ==="));
    EXPECT_TRUE(logged[2].contains(QStringLiteral("\n    nach Loslassen : "))) << qPrintable(logged[2]);
}
