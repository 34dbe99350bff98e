#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

// Keeps the free space of one volume above a line while outside programs write to it. One line:
// a writer starts only above it, and each file it writes is capped at what is free above it (by
// the writer's launcher); while writers run, a thread of its own reads the free space every
// millisecond, whatever the GUI thread is busy with, and below the line stops the writer whose
// folder holds most, its process group at once. What that folder holds counts as coming back
// until its owner releases it; the next largest goes only while what stays is still below the
// line, and the others go on. The line is twice the reserve: what a writer still writes while it
// is being stopped comes out of the lower half.
class freeSpaceGuard
{
public:
    freeSpaceGuard();
    ~freeSpaceGuard();
    freeSpaceGuard(const freeSpaceGuard&) = delete;
    freeSpaceGuard& operator=(const freeSpaceGuard&) = delete;

    // The reserve of a volume: a twentieth, at least 1 MiB and at most 256 MiB (a twentieth of a
    // large disk would refuse every archive on a fairly full one).
    static qint64 reserveOf(qint64 totalBytes);

    // The folder whose volume is watched.
    void setFolder(const QString& folder);
    // Free bytes above the line now; negative below it, or when the volume cannot be read.
    qint64 freeSpace() const;

    // A process that writes into its own folder on the watched volume, under the owner's key.
    void addWriter(int key, qint64 pid, const QString& folder);
    // The writer's process has ended: true when the guard stopped it.
    bool writerEnded(int key);
    // The writer's folder has gone, or stays for good: the guard forgets it.
    void release(int key);

private:
    struct writer
    {
        qint64 pid = 0;
        QString folder;
        bool running = true;
        bool stopped = false;
        qint64 comingBack = 0; // what its folder held when it was stopped
    };

    qint64 freeSpaceOf(const QByteArray& volumePath) const;
    bool anyRunning() const;
    void watch();
    // Stops the largest writer while the free space, with what comes back, is below the line.
    void judge(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex;
    std::condition_variable wake;
    QByteArray path;
    std::map<int, writer> writers;
    bool ending = false;
    // Last, so that everything it reads is made before it starts.
    std::thread watcher;
};
