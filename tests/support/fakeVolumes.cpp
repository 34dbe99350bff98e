/*
 * Keeps the volumes a test declares behind one mutex, so lane threads and the test thread can read
 * and change them at the same time. Reads of type, label and space go through reach(), which
 * records the path and waits on the condition variable while its root is stopped, for at most
 * stoppedAtMostMs. resume() and the destructor wake those readers. The destructor, on the
 * application's thread, processes events until every lane that read a path is idle, so no queued
 * lane call runs against destroyed state. A path is matched to its root by the longest root
 * prefix, in rootOf.
 */
#include "support/fakeVolumes.h"

#include "platform/volumeLane.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <chrono>

// A lane's call that has not run yet still holds the volumes: it must have run before they go.
fakeVolumes::~fakeVolumes()
{
    // The read set is copied under the lock and walked outside it, because waiting for lanes while
    // holding the lock would block the very lane calls being waited for.
    QSet<QString> paths;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Emptying stopped before notify_all makes every blocked reader's predicate pass, so each
        // returns.
        stopped.clear();
        paths = read;
    }
    resumed.notify_all();
    const QCoreApplication* application = QCoreApplication::instance();
    // Without an application, or off its thread, events cannot be processed here, so nothing is
    // waited for.
    if (!application || QThread::currentThread() != application->thread())
        return;
    // One deadline covers all lanes together, so the whole wait is bounded by stoppedAtMostMs in
    // total rather than per lane.
    const QDeadlineTimer deadline(stoppedAtMostMs);
    for (const QString& path : std::as_const(paths)) {
        const volumeLane* lane = volumeLane::of(path);
        while (!lane->isIdle() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void fakeVolumes::add(const QString& root, const volume& v)
{
    std::lock_guard<std::mutex> guard(lock);
    // A root added again keeps its first place in order, while the hash takes the new volume.
    if (!order.contains(root))
        order << root;
    volumes.insert(root, v);
}

void fakeVolumes::remove(const QString& root)
{
    std::lock_guard<std::mutex> guard(lock);
    order.removeAll(root);
    volumes.remove(root);
}

void fakeVolumes::stop(const QString& root)
{
    std::lock_guard<std::mutex> guard(lock);
    stopped.insert(root);
}

void fakeVolumes::resume(const QString& root)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stopped.remove(root);
    }
    resumed.notify_all();
}

QStringList fakeVolumes::driveRoots() const
{
    std::lock_guard<std::mutex> guard(lock);
    return order;
}

bool fakeVolumes::mayBeRemovable(const QString& root) const
{
    std::lock_guard<std::mutex> guard(lock);
    return volumes.contains(root);
}

int fakeVolumes::driveType(const QString& root) const
{
    std::unique_lock<std::mutex> guard(lock);
    reach(guard, root);
    const auto found = volumes.constFind(root);
    // An unknown root reports NoRootDir rather than failing.
    return found == volumes.constEnd() ? NoRootDir : found->type;
}

bool fakeVolumes::volumeLabel(const QString& root, QString& label) const
{
    std::unique_lock<std::mutex> guard(lock);
    reach(guard, root);
    const auto found = volumes.constFind(root);
    if (found == volumes.constEnd() || !found->labelReadable)
        return false;
    label = found->label;
    return true;
}

bool fakeVolumes::volumeSpace(const QString& root, quint64& freeBytesForCaller, quint64& totalBytes) const
{
    std::unique_lock<std::mutex> guard(lock);
    reach(guard, root);
    // Space goes by the holding root, so a path below a root reports that volume's space; type and
    // label look up the exact root only.
    const QString holder = rootOf(root);
    if (holder.isEmpty())
        return false;
    const volume v = volumes.value(holder);
    if (!v.spaceReadable)
        return false;
    freeBytesForCaller = v.freeBytes;
    totalBytes = v.totalBytes;
    return true;
}

void fakeVolumes::setVolumeLabel(const QString& root, const QString& label, QObject* context,
                                 std::function<void(bool)> done)
{
    // The label is recorded even when setting it fails or the root is unknown.
    labelsSet << label;
    bool set = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto found = volumes.find(root);
        set = found != volumes.end() && found->labelSettable;
        if (set)
            found->label = label;
    }
    // With a context, the callback is dropped if that context was destroyed before the turn;
    // without one, it runs on the application object.
    QTimer::singleShot(0, context ? context : QCoreApplication::instance(),
                       [guard = QPointer<QObject>(context), hadContext = context != nullptr, done, set] {
                           if (hadContext && !guard)
                               return;
                           done(set);
                       });
}

QString fakeVolumes::deviceName(const QString& root) const
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = volumes.constFind(root);
    return found == volumes.constEnd() ? QStringLiteral("unknown") : found->device;
}

QString fakeVolumes::fileSystemType(const QString& path) const
{
    std::lock_guard<std::mutex> guard(lock);
    const QString holder = rootOf(path);
    return holder.isEmpty() ? QString() : volumes.value(holder).fileSystem;
}

void fakeVolumes::reach(std::unique_lock<std::mutex>& guard, const QString& path) const
{
    read.insert(path);
    // wait_for releases the lock while waiting; once the time is up it returns anyway, so the read
    // goes on even though the volume is still stopped.
    resumed.wait_for(guard, std::chrono::milliseconds(stoppedAtMostMs),
                     [&] { return !stopped.contains(rootOf(path)); });
}

QString fakeVolumes::rootOf(const QString& path) const
{
    // Adding '/' lets a root match itself: "/media/a" becomes "/media/a/", which starts with the
    // root "/media/a/". The longest match wins, so for "/media/a/b/x" the root "/media/a/b/" beats
    // "/media/a/".
    const QString asFolder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    QString best;
    for (const QString& root : order)
        if (asFolder.startsWith(root) && root.size() > best.size())
            best = root;
    return best;
}
