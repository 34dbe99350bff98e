/*
 * Stops archiver processes from a dedicated thread when the watched volume's free space drops
 * below a set line. The thread waits on the condition variable while there is no process, no
 * folder, or a freeze in force. Otherwise it polls statvfs every millisecond, and everything it
 * reads is guarded by the mutex. After a freeze it posts frozen() to the object's thread. Watching
 * resumes only once thaw() sends SIGCONT and clears isStopped.
 */
#include "manager/roomGuard.h"

#include "platform/nativeFileSystem.h"

#include <QMetaObject>

#include <signal.h>
#include <sys/statvfs.h>

#include <chrono>

namespace {
// Fast enough that an archiver on a RAM disk writes little between two looks.
constexpr auto pollInterval = std::chrono::milliseconds(1);
} // namespace

roomGuard::roomGuard(QObject* parent) : QObject(parent)
{
    watcher = std::thread([this] { watch(); });
}

// The thread is ended and joined before thaw, so it cannot stop the processes again after they are
// continued.
roomGuard::~roomGuard()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        ending = true;
    }
    wake.notify_all();
    watcher.join();
    thaw();
}

void roomGuard::setLine(const QString& folder, qint64 lineBytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    path = nativeFileSystem::encodeName(folder);
    line = lineBytes;
}

void roomGuard::addProcess(qint64 pid)
{
    if (pid <= 0)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        pids.insert(pid);
        // A writer that starts while the others are frozen waits with them.
        if (isStopped)
            ::kill(pid_t(pid), SIGSTOP);
    }
    wake.notify_all();
}

void roomGuard::removeProcess(qint64 pid)
{
    std::lock_guard<std::mutex> lock(mutex);
    pids.remove(pid);
}

void roomGuard::thaw()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!isStopped)
            return;
        for (const qint64 pid : std::as_const(pids))
            ::kill(pid_t(pid), SIGCONT);
        isStopped = false;
    }
    wake.notify_all();
}

void roomGuard::watch()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!ending) {
        if (pids.isEmpty() || isStopped || path.isEmpty()) {
            wake.wait(lock);
            continue;
        }
        struct statvfs fs;
        // A failed statvfs counts as enough room. For example, 1000 free blocks of 4096 bytes give
        // 4,096,000 bytes; that is below a line of 5,000,000, so every writer gets SIGSTOP.
        if (::statvfs(path.constData(), &fs) == 0 && qint64(fs.f_bavail) * qint64(fs.f_frsize) < line) {
            for (const qint64 pid : std::as_const(pids))
                ::kill(pid_t(pid), SIGSTOP);
            isStopped = true;
            QMetaObject::invokeMethod(this, &roomGuard::frozen, Qt::QueuedConnection);
            continue;
        }
        wake.wait_for(lock, pollInterval);
    }
}
