#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class AppSettings;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class TextBlocksListModel;

// The "Bausteine" section: the list of text blocks, adding and removing one, and the selected
// block's content, stored with every keystroke.
class TextBlocksSettingsTab final : public QWidget {
    Q_OBJECT
public:
    explicit TextBlocksSettingsTab(AppSettings &settings, QWidget *parent = nullptr);

    std::optional<QString> selection() const { return m_selection; }

private:
    void showSelected();
    void addBlock();
    void removeSelected();
    void setSelection(std::optional<QString> id);

    AppSettings &m_settings;
    std::optional<QString> m_selection;
    TextBlocksListModel *m_model;
    QListView *m_list;
    QLineEdit *m_newName;
    QPushButton *m_add;
    QPushButton *m_remove;
    QStackedWidget *m_detail;
    QLabel *m_name;
    QPlainTextEdit *m_editor;
};
