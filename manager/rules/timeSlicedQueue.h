#pragma once

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

// Work that arrives faster than it should be done at once, such as the thousands of rows that a
// listing worker reports: done in slices of a few milliseconds, one slice per turn of the event
// loop, so that clicks and paints get through while it lasts. Items run in the order posted.
class timeSlicedQueue : public QObject
{
    Q_OBJECT
public:
    explicit timeSlicedQueue(int sliceMs, QObject* parent = nullptr);

    void post(std::function<void()> work);
    // Runs after each slice: for what needs doing once for many items.
    void setAfterSlice(std::function<void()> done);
    // Work posted to an idle queue waits this long for more, so that items arriving one by one
    // (rows from many workers) share a slice, and the window one paint.
    void setGatherMs(int ms) { gatherMs = ms; }
    bool isEmpty() const { return pending.empty(); }

private:
    void runSlice();

    int sliceMs;
    int gatherMs = 0;
    std::deque<std::function<void()>> pending;
    std::function<void()> afterSlice;
    QTimer timer;
};
