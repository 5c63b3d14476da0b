#pragma once

#include "app/AppSettings.h"
#include "app/DictationController.h"
#include "app/DictationHistory.h"
#include "app/DictationRescue.h"
#include "app/Notifier.h"
#include "app/UsageStatistics.h"
#include "app/WindowCoordinating.h"
#include "audio/AudioRecorder.h"
#include "base/DiagnosticsLog.h"
#include "legal/LegalCorpus.h"
#include "platform/core/SettingsDomain.h"
#include "platform/fakes/FakeAccessibility.h"
#include "platform/fakes/FakeAudioEngine.h"
#include "platform/fakes/FakeAudioFiles.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeInputDevices.h"
#include "platform/fakes/FakeKeyEventTap.h"
#include "platform/fakes/FakeKeyPoster.h"
#include "platform/fakes/FakeLanguageModel.h"
#include "platform/fakes/FakeNotifications.h"
#include "platform/fakes/FakePasteboard.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/fakes/FakeSessionEvents.h"
#include "platform/fakes/FakeSystemSounds.h"
#include "platform/fakes/FakeWorkspace.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "platform/linux/model/LanguageModelHttp.h"
#include "platform/services/SessionEvents.h"
#include "platform/services/SystemSounds.h"
#include "speech/StreamingTranscriber.h"
#include "system/CorrectionWatcher.h"
#include "system/PermissionsManager.h"
#include "system/TextInserter.h"
#include "text/ContextDetector.h"

#include "support/LogReader.h"
#include "support/ModelServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroSignal>

using namespace std::chrono_literals;

inline void PrintTo(const DictationPhase &phase, std::ostream *os)
{
    *os << phase.statusText().toStdString();
}

// The controller over fakes of every service, shared by the run, pipeline and delivery tests.
namespace DictationControllerTesting {

// A recognizer whose final text the test decides; finish() waits until the text is given.
class ScriptedTranscriber final : public StreamingTranscriber {
    Q_OBJECT
public:
    void setContextualStrings(QStringList strings) override { m_strings = std::move(strings); }
    QStringList contextualStrings() const override { return m_strings; }
    void begin(const QLocale &locale, bool) override
    {
        if (beginError)
            throw TranscriptionError::unavailable(*beginError);
        beganWith = locale;
    }
    void append(const AudioBuffer &) override { ++buffers; }
    QCoro::Task<QString> finish() override
    {
        while (!m_final)
            co_await qCoro(this, &ScriptedTranscriber::finalized);
        finishReturned = true;
        if (finishError)
            throw TranscriptionError::failed(*finishError);
        co_return *m_final;
    }
    void cancel() override
    {
        cancelled = true;
        complete(QString());
    }
    void complete(const QString &text)
    {
        if (m_final)
            return;
        m_final = text;
        emit finalized();
    }
    void partial(const QString &text) { emit partialResult(text); }

    std::optional<QString> beginError;
    std::optional<QString> finishError;
    std::optional<QLocale> beganWith;
    std::atomic<int> buffers{0};
    bool cancelled = false;
    // finish() has woken and handed its outcome to the pipeline.
    bool finishReturned = false;
    // finish() settled for the latest partial text.
    bool cut = false;
    bool finishWasCut() const override { return cut; }

signals:
    void finalized();

private:
    QStringList m_strings;
    std::optional<QString> m_final;
};

// Holds an insertion until the test lets it finish.
class InsertionGate final : public QObject {
    Q_OBJECT
signals:
    void opened();
};

class FakeWindows final : public WindowCoordinating {
public:
    void showOverlay() override { calls << QStringLiteral("showOverlay"); overlayShown = true; }
    void hideOverlay() override { calls << QStringLiteral("hideOverlay"); overlayShown = false; }
    void showOnboarding() override { calls << QStringLiteral("showOnboarding"); }
    void showCorrectionSuggestion(const CorrectionSuggestion &) override { calls << QStringLiteral("suggestion"); }
    void showEnhancementFailureNotice(const QString &reason) override { notices << reason; }
    QStringList calls;
    QStringList notices;
    bool overlayShown = false;
};

class DictationControllerTest : public ::testing::Test {
public:
    DictationControllerTest()
        : settings(domain), statistics(domain, clock), devices(), permissionsManager(permissions, accessibility, workspace),
          notifier(notifications), rescue(notifier, [this](const QString &t) { clipboard = t; pasteboard.setString(t); }, clock,
                                          folder.path() + QStringLiteral("/rescue")),
          corpus(LegalCorpus::Locations{folder.path() + QStringLiteral("/none"), folder.path() + QStringLiteral("/none")}),
          history(folder.path() + QStringLiteral("/history"), clock), watcher(accessibility, permissionsManager, clock)
    {
        devices.setDevices({FakeInputDevices::input(7, QStringLiteral("mic-7"), QStringLiteral("Testmikrofon"))});
        devices.setDefaultInputID(7);
        settings.learnFromCorrections = false;
        permissions.microphone = AuthorizationStatus::authorized;
        permissions.speech = AuthorizationStatus::authorized;
        QFile::remove(DiagnosticsLog::filePath());
        QDir(AudioRecorder::recordingsFolder()).removeRecursively();
        controller = std::make_unique<DictationController>(settings, windows, statistics, services());
    }

    ~DictationControllerTest() override
    {
        // Let a pipeline that the controller's end woke up finish, and every wait on the test clock
        // run out, so that no coroutine's frame stays suspended for good.
        controller.reset();
        clock.advance(std::chrono::hours(24));
        EXPECT_TRUE(TestSupport::waitForPostedEvents());
    }

    DictationServices services()
    {
        return DictationServices{
            .inputDevices = devices,
            .makeAudioEngine =
                [this] {
                    auto made = std::make_unique<FakeAudioEngine>(devices);
                    engine = made.get();
                    return std::unique_ptr<AudioEngine>(std::move(made));
                },
            .audioFiles = files,
            .keyTap = tap,
            .permissions = permissionsManager,
            .insertText = [this](QString text) { return insert(std::move(text)); },
            .rescue = rescue,
            .notifier = notifier,
            .sessionEvents = sessionEvents,
            .sounds = *playedSounds,
            .corpus = *lawCorpus,
            .languageModel = *languageModel,
            .clock = clock,
            .captureContext = [this] { return context; },
            .makeTranscriber = [this](TranscriptionEngine engine) -> std::shared_ptr<StreamingTranscriber> {
                if (engine == TranscriptionEngine::speechAnalyzer)
                    return nullptr;
                if (makeEngine)
                    return makeEngine();
                transcriber = std::make_shared<ScriptedTranscriber>();
                return transcriber;
            },
            .correctionWatcher = watcher,
            .history = history,
            .desktopReport = [this] { return desktop; },
            .pasteKeysRefusal = [this] { return pasteKeysRefusal; },
        };
    }

    QCoro::Task<TextInserter::Outcome> insert(QString text)
    {
        inserted << text;
        if (realInserter)
            co_return co_await realInserter->insert(std::move(text));
        while (holdInsertion)
            co_await qCoro(&insertionGate, &InsertionGate::opened);
        if (insertError)
            throw TextInserter::InsertError(TextInserter::InsertError::Kind::noAccessibilityPermission);
        co_return insertOutcome;
    }

    // Press, speak for the given time, release.
    void dictate(std::chrono::milliseconds length)
    {
        controller->beginDictation();
        ASSERT_EQ(controller->phase(), DictationPhase::recording());
        clock.advance(length);
        controller->endDictation();
    }

    void dictateAndFinish(const QString &transcript)
    {
        dictate(1200ms);
        ASSERT_TRUE(transcriber);
        transcriber->complete(transcript);
    }

    void releaseInsertion()
    {
        holdInsertion = false;
        emit insertionGate.opened();
    }

    bool waitForPhase(const DictationPhase &phase)
    {
        return TestSupport::waitUntil([&] { return controller->phase() == phase; });
    }

    bool waitForIdleAfterInsert()
    {
        return TestSupport::waitUntil(
            [&] { return !inserted.isEmpty() && controller->phase() == DictationPhase::idle(); });
    }

    QStringList rescuedTexts() const
    {
        QStringList texts;
        for (const QString &name : QDir(folder.path() + QStringLiteral("/rescue")).entryList({QStringLiteral("*.txt")})) {
            QFile file(folder.path() + QStringLiteral("/rescue/") + name);
            file.open(QIODevice::ReadOnly);
            texts << QString::fromUtf8(file.readAll());
        }
        return texts;
    }

    QTemporaryDir folder;
    FakeClock clock;
    MemorySettingsDomain domain;
    AppSettings settings;
    UsageStatistics statistics;
    FakeWindows windows;
    FakeInputDevices devices;
    FakeAudioEngine *engine = nullptr;
    FakeAudioFiles files;
    FakeKeyEventTap tap;
    FakePermissions permissions;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    PermissionsManager permissionsManager;
    FakeNotifications notifications;
    Notifier notifier;
    QString clipboard;
    // What the rescue and a real inserter write to.
    FakePasteboard pasteboard;
    DictationRescue rescue;
    FakeSessionEvents sessionEvents;
    FakeSystemSounds sounds;
    // What the controller plays its sounds through; the fake unless a test puts another in.
    SystemSounds *playedSounds = &sounds;
    LegalCorpus corpus;
    FakeLanguageModel model;
    DictationHistory history;
    CorrectionWatcher watcher;
    DictationContext context{QStringLiteral("Kate"), QStringLiteral("org.kde.kate"), DictationContext::FieldKind::multiLine};
    std::shared_ptr<ScriptedTranscriber> transcriber;
    // A real engine in place of the scripted one, for what the engines hand the pipeline.
    std::function<std::shared_ptr<StreamingTranscriber>()> makeEngine;
    // The inserter over the fake clipboard and field, in place of the fake outcome.
    FakeKeyPoster keyPoster;
    ContextDetector contextDetector{workspace, accessibility};
    std::unique_ptr<TextInserter> realInserter;
    // What the diagnostics are told of the desktop.
    DesktopReport desktop;
    // Why no route takes the paste keys here; none: one does.
    Problem pasteKeysRefusal;
    QStringList inserted;
    TextInserter::Outcome insertOutcome = TextInserter::Outcome::inserted;
    bool insertError = false;
    bool holdInsertion = false;
    InsertionGate insertionGate;
    // The model the controller is made over; the fake unless a test puts another in.
    std::unique_ptr<LanguageModel> otherModel;
    LanguageModel *languageModel = &model;
    std::unique_ptr<DictationController> controller;

    // The corpus the controller reads; the empty one unless a test puts another in.
    LegalCorpus *lawCorpus = &corpus;

    void useCorpus(LegalCorpus &replacement)
    {
        controller.reset();
        lawCorpus = &replacement;
        controller = std::make_unique<DictationController>(settings, windows, statistics, services());
    }

    void useLanguageModel(std::unique_ptr<LanguageModel> replacement)
    {
        controller.reset();
        otherModel = std::move(replacement);
        languageModel = otherModel.get();
        controller = std::make_unique<DictationController>(settings, windows, statistics, services());
    }
};

} // namespace DictationControllerTesting

using namespace DictationControllerTesting;
