#pragma once

#include "platform/core/Published.h"

#include <QWidget>

#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class SpeechModelDownload;

// "Modell herunterladen…" with the three choices, the progress bar and its cancel button, and the
// line that says how it went. Bound to the program's one download, in the Transcription tab and
// in the set-up window's speech step.
class ModelDownloadView final : public QWidget {
    Q_OBJECT
public:
    // The set-up window offers the download through its step button, so there the view shows no
    // button of its own.
    enum class OfferButton { shown, hidden };

    ModelDownloadView(SpeechModelDownload &download, OfferButton offerButton, QWidget *parent = nullptr);
    ~ModelDownloadView() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    SpeechModelDownload &m_download;
    OfferButton m_offerButton;
    QPushButton *m_offer = nullptr;
    QWidget *m_choices = nullptr;
    std::vector<QRadioButton *> m_choiceButtons;
    QWidget *m_running = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    // While a failure's or a cancel's line shows: looks whether a model has come meanwhile.
    QTimer *m_staleCheck = nullptr;
    std::vector<Subscription> m_subscriptions;
};
