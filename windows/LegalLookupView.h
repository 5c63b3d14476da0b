#pragma once

#include "platform/core/Published.h"
#include "windows/LegalLookupModel.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class LegalHitListModel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
namespace PaneParts {
class LinesLabel;
}

// The law lookup window's content: search results beside the selected section, with copying and
// insertion at the cursor. The model must outlive the view unless the view owns it.
class LegalLookupView final : public QWidget {
    Q_OBJECT
public:
    // `footer` is the product footer placed under the detail pane; the view takes it.
    LegalLookupView(LegalLookupModel &model, QWidget *footer = nullptr, QWidget *parent = nullptr);
    LegalLookupView(std::unique_ptr<LegalLookupModel> model, QWidget *footer = nullptr, QWidget *parent = nullptr);
    ~LegalLookupView() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeResultPane();
    QWidget *makeDetailPane(QWidget *footer);
    void refreshHits();
    void showSelectionInList();
    void refreshDetail();
    void refreshEmptyState();
    void refreshCopyButton();

    std::unique_ptr<LegalLookupModel> m_ownedModel;
    LegalLookupModel &m_model;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QStackedWidget *m_resultStack = nullptr;
    QLabel *m_empty = nullptr;
    QListView *m_list = nullptr;
    LegalHitListModel *m_rows = nullptr;
    QStackedWidget *m_detailStack = nullptr;
    QWidget *m_summary = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_title = nullptr;
    PaneParts::LinesLabel *m_path = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_citation = nullptr;
    QPushButton *m_insert = nullptr;
    bool m_updatingList = false;
    std::vector<Subscription> m_subscriptions;
};
