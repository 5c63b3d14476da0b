#pragma once

#include "platform/core/Published.h"
#include "windows/OnboardingModel.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class BrandHeroView;
class BrandNotice;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QScrollArea;
class Workspace;

// The set-up window's content: what stays local, the three permissions, the clean-up choice,
// the hotkey and one button that finishes. The model and the workspace must outlive the view
// unless the view owns the model.
class OnboardingView final : public QWidget {
    Q_OBJECT
public:
    OnboardingView(OnboardingModel &model, AppSettings &settings, Workspace &workspace, QWidget *parent = nullptr);
    OnboardingView(std::unique_ptr<OnboardingModel> model, AppSettings &settings, Workspace &workspace,
                   QWidget *parent = nullptr);
    ~OnboardingView() override;

signals:
    // The footer button, whatever it reads at the moment.
    void finishRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct StepRow {
        QLabel *badge = nullptr;
        QLabel *detail = nullptr;
        QPushButton *button = nullptr;
    };

    QWidget *makeContent(Workspace &workspace);
    QWidget *makeStep(const OnboardingModel::Step &step, StepRow &row, QWidget *parent);
    void refreshSteps();
    void refreshCleanup();
    void refreshHotkey();
    // Scrolls a message that just appeared into view once the layout has made room for it: a
    // failed download's line grows the step, and the scroll position stayed where it was.
    void keepInView(QWidget *message);

    std::unique_ptr<OnboardingModel> m_ownedModel;
    OnboardingModel &m_model;
    AppSettings &m_settings;
    QTimer m_ticker;
    std::array<StepRow, 3> m_steps;
    BrandHeroView *m_hero = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_download = nullptr;
    BrandNotice *m_desktopGaps = nullptr;
    BrandNotice *m_hint = nullptr;
    QButtonGroup *m_cleanup = nullptr;
    QLabel *m_summary = nullptr;
    BrandNotice *m_effective = nullptr;
    QLabel *m_hotkey = nullptr;
    QLabel *m_warning = nullptr;
    QPushButton *m_finish = nullptr;
    std::vector<Subscription> m_subscriptions;
};
