#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// One section of a settings form: an optional headline, its rows, an optional caption under
// them, and a divider to the next section.
class FormSection final : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(const QString &headline = QString(), QWidget *parent = nullptr);

    // Rows are added in order; the section owns them.
    void addRow(QWidget *row);
    // A label on the leading side, the field on the trailing side; returns the row, which the
    // caller may hide to take label and field away together.
    QWidget *addRow(const QString &label, QWidget *field);
    void setFooter(const QString &caption);
    QLabel *footer() const { return m_footer; }
    // The last section of a form has no divider under it.
    void setDividerVisible(bool visible);

private:
    QVBoxLayout *m_rows;
    QLabel *m_footer;
    QWidget *m_divider;
};
