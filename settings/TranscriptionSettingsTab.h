#pragma once

#include "platform/core/Published.h"

#include <QWidget>

#include <vector>

class AppSettings;
class QLabel;
class SpeechModelDownload;
class SpeechModels;

// The "Transkription" section: which recognizer runs, the classic one's on-device switch, and
// which whisper model serves each language, with the offer to download one.
class TranscriptionSettingsTab final : public QWidget {
    Q_OBJECT
public:
    // Without models (and the download) the tab shows only the recognizer choice.
    explicit TranscriptionSettingsTab(AppSettings &settings, const SpeechModels *models = nullptr,
                                      SpeechModelDownload *download = nullptr, QWidget *parent = nullptr);
    ~TranscriptionSettingsTab() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshModels();

    const SpeechModels *m_models;
    QLabel *m_modelLines = nullptr;
    std::vector<Subscription> m_bindings;
};
