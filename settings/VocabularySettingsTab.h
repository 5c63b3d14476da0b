#pragma once

#include "platform/core/Published.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <variant>
#include <vector>

class AppSettings;
template <typename T>
class QFutureWatcher;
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

    // What "Liste importieren…" does once a file is chosen: the file is read off the main thread
    // and its terms added in one change; a file that cannot be read, or is too large for a list,
    // beeps and the tab says why. Ends with importFinished; a second import while one runs is
    // ignored.
    void importFile(const QString &path);
    bool isImporting() const;

signals:
    // The number of terms that were new; none for a file not read.
    void importFinished(std::optional<int> added);

private:
    void showDictionary();
    void addTerm();
    void removeSelected();
    void chooseFile();
    // The full dictionary's message, or why a list was not read; empty hides it.
    void showNote(const QString &message);

    AppSettings &m_settings;
    QLineEdit *m_newTerm;
    QPushButton *m_add;
    QListWidget *m_list;
    QPushButton *m_remove;
    QPushButton *m_import;
    QFutureWatcher<std::variant<QStringList, QString>> *m_reading = nullptr;
    QLabel *m_count;
    QLabel *m_note;
    QSet<QString> m_selection;
    bool m_rebuilding = false;
    std::vector<Subscription> m_bindings;
};
