#pragma once

#include "platform/core/Published.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class AppSettings;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

// The "Bausteine" section: the list of text blocks, adding and removing one, and the selected
// block's content, stored with every keystroke.
class TextBlockSettingsTab final : public QWidget {
    Q_OBJECT
public:
    explicit TextBlockSettingsTab(AppSettings &settings, QWidget *parent = nullptr);

    std::optional<QString> selection() const { return m_selection; }

private:
    void showBlocks();
    void showSelected();
    void addBlock();
    void removeSelected();
    void setSelection(std::optional<QString> id);

    AppSettings &m_settings;
    std::optional<QString> m_selection;
    QListWidget *m_list;
    QLineEdit *m_newName;
    QPushButton *m_add;
    QPushButton *m_remove;
    QStackedWidget *m_detail;
    QLabel *m_name;
    QPlainTextEdit *m_editor;
    QStringList m_shownNames;
    bool m_rebuilding = false;
    std::vector<Subscription> m_bindings;
};
