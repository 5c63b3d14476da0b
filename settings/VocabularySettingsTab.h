#pragma once

#include "platform/core/Published.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class AppSettings;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class VocabularyProvider;

// The "Fachwortschatz" section: the legal vocabulary switch and its cut, and the user's own
// dictionary with adding, removing and the name-list import.
class VocabularySettingsTab final : public QWidget {
    Q_OBJECT
public:
    VocabularySettingsTab(AppSettings &settings, VocabularyProvider &vocabulary, QWidget *parent = nullptr);

    // What "Liste importieren…" does once a file is chosen; a file that cannot be read beeps.
    // The number of terms that were new, none for an unreadable file.
    std::optional<int> importFile(const QString &path);

private:
    void showDictionary();
    void addTerm();
    void removeSelected();
    void chooseFile();

    AppSettings &m_settings;
    QLineEdit *m_newTerm;
    QPushButton *m_add;
    QListWidget *m_list;
    QPushButton *m_remove;
    QLabel *m_count;
    QSet<QString> m_selection;
    bool m_rebuilding = false;
    std::vector<Subscription> m_bindings;
};
