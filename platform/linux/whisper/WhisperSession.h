#pragma once

#include "platform/core/MainThread.h"
#include "platform/services/SpeechAnalyzer.h"
#include "platform/services/SpeechTranscriberResults.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// The module's side of the results; the worker's results arrive here on the main thread.
class WhisperTranscriberModule final : public SpeechTranscriberModule {
public:
    WhisperTranscriberModule(QString localeIdentifier, QString modelPath)
        : m_localeIdentifier(std::move(localeIdentifier)), m_modelPath(std::move(modelPath))
    {
    }

    QString localeIdentifier() const override { return m_localeIdentifier; }
    const QString &modelPath() const { return m_modelPath; }
    QCoro::Task<std::optional<SpeechTranscriberResult>> nextResult() override { return m_results.next(); }
    void stopResults() override { m_results.stop(); }

    // A result still on its way when the analyzer was cancelled is dropped.
    void deliver(SpeechTranscriberResult result)
    {
        if (!m_results.hasEnded())
            m_results.deliver(std::move(result));
    }
    void fail(QString description) { m_results.fail(std::move(description)); }
    void end() { m_results.end(); }
    SpeechTranscriberResults::Awaiter untilEnded() { return m_results.untilEnded(); }

private:
    QString m_localeIdentifier;
    QString m_modelPath;
    SpeechTranscriberResults m_results;
};

// What an analyzer and its worker share. The worker never touches the module directly: it posts
// to the main thread, where the module lives.
struct WhisperSession {
    std::weak_ptr<WhisperTranscriberModule> module;
    QString modelPath;
    QString language;
    QStringList hints;
    std::shared_ptr<AnalyzerInputStream> input;

    std::mutex lock;
    std::condition_variable wake;
    std::atomic<bool> finalizeRequested{false};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};

    void post(std::function<void(WhisperTranscriberModule &)> work)
    {
        MainThread::post([weak = module, work = std::move(work)] {
            if (auto module = weak.lock())
                work(*module);
        });
    }
    // Wakes the worker; the lock is taken so that it cannot miss this between its check and its wait.
    void notify()
    {
        {
            std::lock_guard guard(lock);
        }
        wake.notify_all();
    }
};
