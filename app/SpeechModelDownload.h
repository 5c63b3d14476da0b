#pragma once

#include "platform/core/Published.h"
#include "platform/services/ModelDownloader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

class AppSettings;
class SpeechModels;

// The offer "Modell herunterladen…": three whisper models with their size and what each costs on
// this computer, and one download at a time with its progress. One instance for the program, shared
// by the Transcription tab and the set-up window, so that a download goes on when a window closes.
// Main thread only.
class SpeechModelDownload {
public:
    struct Choice {
        QString name;
        QString fileName;
        // As published beside the models by whisper.cpp (lower-case hex).
        QByteArray sha1;
        // The file's exact length: the download refuses any other.
        qint64 bytes = 0;
        // What whisper holds in memory while it recognises with the model.
        qint64 memoryBytes = 0;
        // The encoder's work for one 30 s window, which dominates a dictation's recognition.
        double windowGflop = 0;
    };
    // What the cost of a model is measured against.
    struct Machine {
        int cores = 1;
        qint64 memoryBytes = 0;
        static Machine thisOne();
    };
    enum class Phase { idle, choosing, downloading, done, failed };

    // The three models of the offer, from whisper.cpp's model list.
    static QList<Choice> builtInChoices();
    // Where whisper.cpp's own download script fetches its models.
    static QUrl builtInOrigin();

    // Everything given must outlive the model.
    SpeechModelDownload(ModelDownloader &downloader, const SpeechModels &models, AppSettings &settings,
                        Machine machine = Machine::thisOne(), QList<Choice> choices = builtInChoices(),
                        QUrl origin = builtInOrigin());
    SpeechModelDownload(const SpeechModelDownload &) = delete;
    SpeechModelDownload &operator=(const SpeechModelDownload &) = delete;

    ChangeSignal changed;
    Published<Phase> phase{Phase::idle, &changed};
    // 0–100 while downloading; −1 while the length is unknown.
    Published<int> percent{0, &changed};
    // One German line under the offer: the progress, the result or why it failed; empty at first.
    Published<QString> status{QString(), &changed};
    // The choice the next start takes (index into choices()).
    Published<int> selected{0, &changed};

    const QList<Choice> &choices() const { return m_choices; }
    // "small – 465 MiB"
    QString label(int index) const;
    // What the model costs here: recognition time, memory, and whether it fits at all.
    QString costLine(int index) const;
    bool fits(int index) const;

    // Shows the three choices.
    void offer();
    // Back to the button, nothing started.
    void dismiss();
    // Starts the selected choice's download; continues a partial one of the same file.
    void start();
    void cancel();
    // A model for the dictation language installed since a failure or a cancel (by hand, or by
    // another copy of the program) makes their line and "Erneut versuchen…" stale: the offer goes
    // back to its start. Asked by the views while they show such a line.
    void forgetStaleLine();

    static QString sizeText(qint64 bytes);

private:
    void progress(const ModelDownloader::Progress &progress);
    void finish(const Problem &problem);
    // The model that serves the dictation language now; empty when none does.
    QString installedModel() const;

    ModelDownloader &m_downloader;
    const SpeechModels &m_models;
    AppSettings &m_settings;
    Machine m_machine;
    QList<Choice> m_choices;
    QUrl m_origin;
    int m_running = -1;
    // What served the dictation language when a failure or a cancel was said.
    QString m_installedWhenSaid;
    std::vector<Subscription> m_subscriptions;
};
