#pragma once

#include <QWidget>

// A section whose tab is not in this version yet: its title and one plain line.
class PlaceholderTab final : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderTab(const QString &title, QWidget *parent = nullptr);
};
