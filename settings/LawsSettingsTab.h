#pragma once

#include "platform/core/Published.h"

#include <QWidget>

#include <vector>

class AppSettings;
class LegalUpdateService;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The "Gesetze" section: what the built-in corpus holds, the automatic update switch, a check
// started at once with its progress, and one row per law with its sections and version.
class LawsSettingsTab final : public QWidget {
    Q_OBJECT
public:
    LawsSettingsTab(AppSettings &settings, LegalUpdateService &updates, QWidget *parent = nullptr);

private:
    void showStage();
    void showLaws();

    LegalUpdateService &m_updates;
    QLabel *m_summary;
    QPushButton *m_check;
    QWidget *m_status;
    QLabel *m_statusSymbol;
    QLabel *m_statusText;
    QLabel *m_lastChecked;
    QVBoxLayout *m_rows;
    std::vector<Subscription> m_bindings;
};
