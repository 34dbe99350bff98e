/*
 * Measures the calling thread's event-loop stalls with a precise 2 ms timer. Each tick takes the
 * time since the previous tick and also subtracts the growth in the thread's run-queue wait, read
 * from /proc/thread-self/schedstat. start sets the baselines before the first tick; stop halts the
 * timer and returns the longest gap in milliseconds.
 */
#include "support/stallMeter.h"

#include <algorithm>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

stallMeter::stallMeter() : schedstat(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
{
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [this] {
        const qint64 gap = sinceTick.nsecsElapsed();
        const qint64 wait = runQueueWaitNs();
        longestNs = std::max(longestNs, gap);
        // Example: a 30 ms gap during which the run-queue wait grew by 20 ms counts as a 10 ms own
        // stall.
        longestOwnNs = std::max(longestOwnNs, gap - (wait - waitAtTick));
        waitAtTick = wait;
        sinceTick.restart();
    });
}

stallMeter::~stallMeter()
{
    if (schedstat >= 0)
        ::close(schedstat);
}

void stallMeter::start()
{
    waitAtTick = runQueueWaitNs();
    sinceTick.start();
    ticker.start();
}

double stallMeter::stop()
{
    ticker.stop();
    return longestNs / 1e6;
}

qint64 stallMeter::runQueueWaitNs() const
{
    // "time on the processor, time waiting on a run queue, time slices", in nanoseconds.
    char text[96];
    // pread at offset 0 rereads the file from its start on every call without reopening it; an
    // unopened file gives 0.
    const ssize_t size = schedstat < 0 ? -1 : ::pread(schedstat, text, sizeof text - 1, 0);
    if (size <= 0)
        return 0;
    text[size] = '\0';
    char* end = nullptr;
    // Skips the first field (time on the processor) so the second can be parsed from where it
    // ends.
    std::strtoll(text, &end, 10);
    return std::strtoll(end, nullptr, 10);
}
