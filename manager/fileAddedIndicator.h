#pragma once

#include <QWidget>

// The blue dot on a tab that received a new file.
class fileAddedIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit fileAddedIndicator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
