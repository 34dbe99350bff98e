#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest gap between the ticks of a 2 ms timer on this thread while it runs: how long a click
// would have waited at worst (the event loop's longest stall).
class stallMeter
{
public:
    stallMeter();
    void start();
    // The longest gap in milliseconds.
    double stop();

private:
    QTimer ticker;
    QElapsedTimer sinceTick;
    qint64 longestNs = 0;
};
