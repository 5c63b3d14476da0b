#pragma once

#include "platform/core/Published.h"
#include "windows/HistoryModel.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class HistoryListModel;
class QListView;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The history window's content: the searchable list of dictations beside the selected one, with
// copy, playback and deletion. The store and the model must outlive the view.
class HistoryView final : public QWidget {
    Q_OBJECT
public:
    // `footer` is the product footer placed under the detail pane; the view takes it.
    HistoryView(HistoryModel &model, QWidget *footer = nullptr, QWidget *parent = nullptr);
    // The window's view, owning its model.
    HistoryView(std::unique_ptr<HistoryModel> model, QWidget *footer = nullptr, QWidget *parent = nullptr);
    ~HistoryView() override;

private:
    QWidget *makeListPane();
    QWidget *makeDetailPane(QWidget *footer);
    void refreshRows();
    void refreshDetail();
    void refreshCopyButton();
    void selectRow(int row);
    void showSelectionInList();
    void confirmDeleteAll();

    std::unique_ptr<HistoryModel> m_ownedModel;
    HistoryModel &m_model;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QLabel *m_empty = nullptr;
    QListView *m_list = nullptr;
    HistoryListModel *m_rows = nullptr;
    QLabel *m_footer = nullptr;
    QPushButton *m_deleteAll = nullptr;
    QStackedWidget *m_detailStack = nullptr;
    QLabel *m_storage = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_detailLine = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_play = nullptr;
    QPushButton *m_delete = nullptr;
    QMessageBox *m_confirm = nullptr;
    bool m_updatingList = false;
    std::vector<Subscription> m_subscriptions;
};
