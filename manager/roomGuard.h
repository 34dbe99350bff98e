#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

// Watches a volume's free space from a thread of its own while archivers write to it, and
// freezes them (SIGSTOP) the moment it falls below the line, so that a busy GUI thread cannot be
// too late to stop them before the volume is full. frozen() then tells the owner, which stops
// what it must and calls thaw() once the room is back.
class roomGuard : public QObject
{
    Q_OBJECT
public:
    explicit roomGuard(QObject* parent = nullptr);
    ~roomGuard() override;

    // The folder whose volume is watched, and the free bytes below which writers are frozen.
    void setLine(const QString& folder, qint64 lineBytes);
    void addProcess(qint64 pid);
    void removeProcess(qint64 pid);
    // Lets every writer go on (SIGCONT) and watches again.
    void thaw();

Q_SIGNALS:
    void frozen();

private:
    void watch();

    std::mutex mutex;
    std::condition_variable wake;
    QByteArray path;
    qint64 line = 0;
    QSet<qint64> pids;
    bool isStopped = false;
    bool ending = false;
    // Last, so that everything it reads is made before it starts.
    std::thread watcher;
};
