#pragma once

#include "shell/update/UpdateController.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;

// What the update window shows for a stage: which layout and its texts.
struct UpdateContent {
    enum class Layout { offer, working, message, checking };
    enum class Tint { none, warning, success };

    Layout layout = Layout::checking;
    QString title;     // offer: the headline; working: the label; message: the title; checking: the row's text
    QString detail;    // offer: the version line; working: the note; message: the detail
    QString notes;     // offer
    QString symbol;    // message
    Tint tint = Tint::none;
    std::optional<double> progress; // working
    bool busy = false; // checking: the small spinner turns
    QString button;    // checking: the row's button

    static UpdateContent of(const UpdateController::Stage &stage, const QString &currentVersion);
};

// The update window's content: the dark brand header and below it the layout of the driver's
// stage. Its buttons call the driver; it opens and closes nothing itself.
class UpdateView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 460;
    static constexpr int fixedHeight = 320;

    // The controller must outlive the view.
    explicit UpdateView(UpdateController &controller, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // One builder per layout; each sets the fields its page's stage fills in.
    QWidget *offerPage();
    QWidget *workingPage();
    QWidget *messagePage();
    QWidget *checkingPage();
    void showContent(const UpdateContent &content);
    void addPage(QWidget *page);
    void showPage(int index);

    UpdateController &m_controller;
    UpdateContent::Layout m_layout = UpdateContent::Layout::checking;
    QWidget *m_pages = nullptr;
    QLabel *m_headline = nullptr;
    QLabel *m_versionLine = nullptr;
    QTextBrowser *m_notes = nullptr;
    QLabel *m_workingLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_symbol = nullptr;
    QLabel *m_messageTitle = nullptr;
    QLabel *m_messageDetail = nullptr;
    QProgressBar *m_spinner = nullptr;
    QLabel *m_checkingText = nullptr;
    QPushButton *m_checkingButton = nullptr;
    std::vector<Subscription> m_subscriptions;
};
