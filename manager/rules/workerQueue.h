#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>

// Jobs that each make one worker, made a few at a time: at most `limit` workers live at once, the
// next made when one is destroyed, in the order queued. A job has a key (the file it works on), so
// that a file is never taken up twice while its job waits or runs.
class workerQueue : public QObject
{
    Q_OBJECT
public:
    // Makes the job's worker, which ends the job when it is destroyed; null ends it at once.
    using maker = std::function<QObject*()>;

    explicit workerQueue(int limit, QObject* parent = nullptr);

    // False when a job of that key waits or runs already.
    bool enqueue(const QString& key, maker makeWorker);
    bool contains(const QString& key) const { return jobs.contains(key); }
    int limit() const { return maxLive; }
    int live() const { return liveCount; }
    int waiting() const { return int(pending.size()); }

Q_SIGNALS:
    void jobEnded(const QString& key);

private:
    void makeWorkers();
    void ended(const QString& key);

    int maxLive;
    int liveCount = 0;
    std::deque<std::pair<QString, maker>> pending;
    QSet<QString> jobs; // waiting or live
};
