#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest gap between the ticks of a 2 ms timer on this thread while it runs: how long a click
// would have waited at worst (the event loop's longest stall).
//
// On a loaded machine part of every gap is the time the thread waited for a processor, which is
// none of the program's doing: ownStall() leaves it out (the kernel's scheduler statistics tell
// it), so that what remains is the time the thread worked or was blocked.
class stallMeter
{
public:
    stallMeter();
    ~stallMeter();
    stallMeter(const stallMeter&) = delete;
    stallMeter& operator=(const stallMeter&) = delete;

    void start();
    // The longest gap in milliseconds.
    double stop();
    // The longest gap less the thread's wait for a processor in it, in milliseconds.
    double ownStall() const { return longestOwnNs / 1e6; }

private:
    // Nanoseconds this thread has waited on a run queue so far; 0 where the kernel does not say.
    qint64 runQueueWaitNs() const;

    QTimer ticker;
    QElapsedTimer sinceTick;
    qint64 longestNs = 0;
    qint64 longestOwnNs = 0;
    qint64 waitAtTick = 0;
    int schedstat = -1;
};
