#pragma once

#include <QWidget>

// The application icon at a given size.
class AppMarkView : public QWidget {
    Q_OBJECT
public:
    explicit AppMarkView(int size = 44, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};
