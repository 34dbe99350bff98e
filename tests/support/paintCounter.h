#pragma once

#include <QObject>

class QWidget;

// Counts the paint events that a widget receives from its construction on.
class paintCounter : public QObject
{
public:
    explicit paintCounter(QWidget* widget);
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
