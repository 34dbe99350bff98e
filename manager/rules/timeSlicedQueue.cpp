/*
 * Runs posted closures from a deque on a single-shot timer. Each timeout works until the slice is
 * spent, then rearms itself while work remains.
 */
#include "manager/rules/timeSlicedQueue.h"

#include <QElapsedTimer>

timeSlicedQueue::timeSlicedQueue(int slice, QObject* parent) : QObject(parent), sliceMs(slice)
{
    timer.setSingleShot(true);
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, this, &timeSlicedQueue::runSlice);
}

void timeSlicedQueue::post(std::function<void()> work)
{
    pending.push_back(std::move(work));
    // Only an idle queue starts the timer, so later posts in a burst do not push the start back.
    if (!timer.isActive())
        timer.start(gatherMs);
}

void timeSlicedQueue::setAfterSlice(std::function<void()> done)
{
    afterSlice = std::move(done);
}

void timeSlicedQueue::runSlice()
{
    QElapsedTimer clock;
    clock.start();
    // Time is checked only between items, so a long item can overrun the slice.
    while (!pending.empty() && clock.elapsed() < sliceMs) {
        const std::function<void()> work = std::move(pending.front());
        pending.pop_front();
        work();
    }
    if (afterSlice)
        afterSlice();
    if (!pending.empty())
        timer.start(0);
}
