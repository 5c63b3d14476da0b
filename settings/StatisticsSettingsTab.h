#pragma once

#include "platform/core/Published.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class UsageStatistics;

// The "Statistik" section: the counted figures, the time saved against typing, and the reset
// with its confirmation.
class StatisticsSettingsTab final : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsSettingsTab(UsageStatistics &statistics, QWidget *parent = nullptr);

    // The confirmation while it is showing.
    QMessageBox *resetConfirmation() const { return m_confirmation; }

private:
    void showFigures();
    void confirmReset();

    UsageStatistics &m_statistics;
    QLabel *m_dictations;
    QLabel *m_words;
    QLabel *m_average;
    QLabel *m_spoken;
    QLabel *m_since;
    QLabel *m_typed;
    QLabel *m_saved;
    QPointer<QMessageBox> m_confirmation;
    std::vector<Subscription> m_bindings;
};
