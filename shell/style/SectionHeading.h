#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The small heading of a window's or list tab's section: an accent bar and the text, 13 px
// semibold.
class SectionHeading final : public QWidget {
    Q_OBJECT
public:
    explicit SectionHeading(const QString &text, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

private:
    QLabel *m_label;
};
