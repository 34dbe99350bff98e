/*
 * A watcher thread starts at construction and sleeps on wake until a folder is set and some writer
 * runs. While writers run, it reads the free space each poll interval and lets judge stop writers.
 * The owner's calls and the thread share path and writers under one mutex. A stopped writer stays
 * in the map, counting its folder's bytes as coming back, until writerEnded or release forgets it.
 * The destructor sets ending and joins the thread.
 */
#include "platform/freeSpaceGuard.h"

#include "platform/fileSizeProbe.h"
#include "platform/nativeFileSystem.h"
#include "platform/toolProcess.h"

#include <QList>

#include <sys/statvfs.h>

#include <chrono>
#include <utility>

namespace {
// Fast enough that an archiver on a RAM disk writes little between two looks.
constexpr auto pollInterval = std::chrono::milliseconds(1);

// Free bytes above the line of the volume that holds the path; false when it cannot be read.
bool readFreeSpace(const QByteArray& path, qint64* freeSpace)
{
    struct statvfs fs;
    if (path.isEmpty() || ::statvfs(path.constData(), &fs) != 0)
        return false;
    // Free bytes are available blocks times fragment size, minus twice the reserve of the volume's
    // size. On a 10 GiB volume the reserve is capped at 256 MiB, so 600 MiB available gives 600 −
    // 512 = 88 MiB.
    const qint64 freeBytes = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    *freeSpace = freeBytes - 2 * freeSpaceGuard::reserveOf(qint64(fs.f_blocks) * qint64(fs.f_frsize));
    return true;
}
} // namespace

// The watcher member is declared last, so the thread starts only after the other members are
// built.
freeSpaceGuard::freeSpaceGuard() : watcher([this] { watch(); }) {}

freeSpaceGuard::~freeSpaceGuard()
{
    {
        // Setting ending under the lock means the watch loop cannot miss it between its check and
        // its wait.
        std::lock_guard<std::mutex> lock(mutex);
        ending = true;
    }
    wake.notify_all();
    watcher.join();
}

qint64 freeSpaceGuard::reserveOf(qint64 totalBytes)
{
    constexpr qint64 mib = 1024 * 1024;
    // A 4 GiB volume gives about 205 MiB; an 8 GiB volume's 410 MiB is capped to 256 MiB; a 16 MiB
    // volume's 0.8 MiB is raised to 1 MiB.
    return qBound(mib, totalBytes / 20, 256 * mib);
}

void freeSpaceGuard::setFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(mutex);
    path = nativeFileSystem::encodeName(folder);
}

qint64 freeSpaceGuard::freeSpace() const
{
    QByteArray volumePath;
    {
        std::lock_guard<std::mutex> lock(mutex);
        volumePath = path;
    }
    qint64 freeSpace = -1;
    // Also -1 when no folder is set or the volume cannot be read.
    return readFreeSpace(volumePath, &freeSpace) ? freeSpace : -1;
}

void freeSpaceGuard::addWriter(int key, qint64 pid, const QString& folder)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        writer& w = writers[key];
        // Reusing a key resets the writer entirely, clearing stopped and comingBack.
        w = writer();
        w.pid = pid;
        w.folder = folder;
    }
    wake.notify_all();
}

bool freeSpaceGuard::writerEnded(int key)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = writers.find(key);
    if (found == writers.end())
        return false;
    // A writer the guard did not stop is forgotten at once. A stopped one stays, so its folder
    // still counts as coming back until release.
    found->second.running = false;
    const bool stopped = found->second.stopped;
    if (!stopped)
        writers.erase(found);
    return stopped;
}

void freeSpaceGuard::release(int key)
{
    std::lock_guard<std::mutex> lock(mutex);
    writers.erase(key);
}

// Reads writers without locking; the only caller, watch, holds the mutex.
bool freeSpaceGuard::anyRunning() const
{
    for (const auto& [key, w] : writers)
        if (w.running && !w.stopped)
            return true;
    return false;
}

void freeSpaceGuard::watch()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!ending) {
        // With nothing to watch, the thread waits without a timeout until setFolder, addWriter or
        // the destructor wakes it.
        if (path.isEmpty() || !anyRunning()) {
            wake.wait(lock);
            continue;
        }
        judge(lock);
        // Sleeps for one poll interval, or less if notified, and then looks again.
        wake.wait_for(lock, pollInterval);
    }
}

void freeSpaceGuard::judge(std::unique_lock<std::mutex>& lock)
{
    while (!ending) {
        qint64 freeSpace = 0;
        // An unreadable volume ends this judgement; the next poll tries again.
        if (!readFreeSpace(path, &freeSpace))
            return;
        QList<std::pair<int, QString>> candidates;
        for (const auto& [key, w] : writers) {
            if (w.stopped)
                freeSpace += w.comingBack;
            else if (w.running)
                candidates.append({key, w.folder});
        }
        // For example, free space of −100 MiB plus a stopped writer's 300 MiB coming back gives
        // 200 MiB, so nobody more is stopped.
        if (freeSpace >= 0 || candidates.isEmpty())
            return;
        // The folders are measured without the lock: the owner's calls never wait for a listing.
        lock.unlock();
        QList<qint64> sizes;
        for (const auto& candidate : std::as_const(candidates))
            sizes << fileSizeProbe::bytesOf(candidate.second);
        // While unlocked, writers may have ended or been released; those are skipped below.
        lock.lock();
        writer* largest = nullptr;
        qint64 largestBytes = -1;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            const auto found = writers.find(candidates.at(i).first);
            if (found == writers.end() || !found->second.running || found->second.stopped)
                continue;
            if (sizes.at(i) > largestBytes) {
                largest = &found->second;
                largestBytes = sizes.at(i);
            }
        }
        // If every candidate went meanwhile, the free space is read again.
        if (!largest)
            continue;
        largest->stopped = true;
        largest->comingBack = largestBytes;
        // The writer is marked stopped before its group is stopped. The loop then repeats, to stop
        // the next largest while what remains is still below the line.
        toolProcess::stopGroup(largest->pid);
    }
}
