#pragma once

#include <QObject>

// For the start-up benchmark: writes "first screen shown" to the standard error when the event
// loop first runs, and "first screen painted" once the first paint of a window is done; then ends
// the event loop.
class firstScreenReporter : public QObject
{
    Q_OBJECT
public:
    explicit firstScreenReporter(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool painted = false;
};
