/*
 * Keeps a queue of keyed worker makers and a count of live workers. Each destroyed worker lowers
 * the count, ends its key and lets the next makers run.
 */
#include "manager/rules/workerQueue.h"

// A limit below 1 becomes 1, so at least one worker can always be made.
workerQueue::workerQueue(int limit, QObject* parent) : QObject(parent), maxLive(qMax(1, limit)) {}

bool workerQueue::enqueue(const QString& key, maker makeWorker)
{
    if (jobs.contains(key))
        return false;
    jobs.insert(key);
    pending.emplace_back(key, std::move(makeWorker));
    makeWorkers();
    return true;
}

void workerQueue::makeWorkers()
{
    while (liveCount < maxLive && !pending.empty()) {
        // The key is copied and the maker moved out before pop_front removes the entry.
        const QString key = pending.front().first;
        const maker makeWorker = std::move(pending.front().second);
        pending.pop_front();
        QObject* worker = makeWorker();
        if (!worker) {
            // A null worker frees its key at once, and the loop goes on to the next maker.
            ended(key);
            continue;
        }
        ++liveCount;
        connect(worker, &QObject::destroyed, this, [this, key] {
            --liveCount;
            ended(key);
            makeWorkers();
        });
    }
}

void workerQueue::ended(const QString& key)
{
    jobs.remove(key);
    Q_EMIT jobEnded(key);
}
