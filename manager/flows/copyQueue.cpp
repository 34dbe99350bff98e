#include "manager/flows/copyQueue.h"

#include "app/logCategories.h"
#include "platform/volumeLane.h"
#include "workers/fileWorkerThread.h"
#include "workers/handleCopyQmf_Thread.h"
#include "workers/handleCopyQuf_Thread.h"

namespace {
// A package's worker is deleted when its thread ends, while its entry stays until its chain ends:
// entries are logged by address, never looked into.
QList<const void*> addressesOf(const QList<QObject*>& entries)
{
    return QList<const void*>(entries.cbegin(), entries.cend());
}

void startCopyWorker(QObject* entry)
{
    if (entry->inherits("handleCopyQuf_Thread") || entry->inherits("handleCopyQmf_Thread"))
        static_cast<QThread*>(entry)->start(QThread::InheritPriority);
}
} // namespace

copyQueue::copyQueue(const QString& stickRoot, host& owner, QObject* parent)
    : QObject(parent), root(stickRoot), window(owner)
{
}

void copyQueue::enqueueCopy(QThread* worker)
{
    // A package's entry leaves the queue when its unpacking chain ends; a package worker that
    // ends without reporting a copy starts no chain, so its end is the entry's end.
    if (auto* package = qobject_cast<handleCopyQuf_Thread*>(worker)) {
        auto reported = std::make_shared<bool>(false);
        connect(package, &handleCopyQuf_Thread::qufCopyDone, this, [reported] { *reported = true; });
        connect(package, &QThread::finished, this, [this, package, reported] {
            if (!*reported)
                copyThreadDestroyed(package);
        });
    }
    if (copyThreadList.isEmpty()) {
        window.showCopySpinner(true);
        worker->start(QThread::InheritPriority);
    }
    copyThreadList.append(worker);
    qCDebug(lcManager) << " copyThreadList : Thread added" << copyThreadList.size()
                       << addressesOf(copyThreadList);
}

void copyQueue::copyThreadDestroyed(QObject* thread)
{
    qCDebug(lcManager) << " \n usbManagerWidget::copyThreadDestroyed() | thread :"
                       << static_cast<const void*>(thread);
    if (thread == pendingQufThread)
        pendingQufThread = nullptr;
    const bool removed = copyThreadList.removeOne(thread);
    if (copyThreadList.isEmpty()) {
        window.showCopySpinner(false);
        checkWritesFinished();
        return;
    }
    if (removed)
        startCopyWorker(copyThreadList.first());
}

void copyQueue::trackStickWriter(QObject* worker)
{
    stickWriters.append(worker);
    connect(worker, &QObject::destroyed, this, [this, worker] {
        stickWriters.removeOne(worker);
        checkWritesFinished();
    });
}

void copyQueue::copyOnStick(std::function<QString(const std::function<bool()>& stopRequested)> copy,
                            std::function<void(const QString& copied)> done)
{
    auto* write = new QObject(this);
    trackStickWriter(write);
    volumeLane::of(root)->callLong(
        write,
        [copy = std::move(copy), stop = laneCopiesStopped](const volumeLane::aliveSignal& alive) {
            // Each piece tells the lane the stick still answers, and asks whether the manager went.
            return copy([&alive, &stop] {
                alive();
                return stop->load();
            });
        },
        [write, done = std::move(done)](const QString& copied) {
            done(copied);
            delete write;
        });
}

bool copyQueue::writesPending() const
{
    return !copyThreadList.isEmpty() || !stickWriters.isEmpty() || window.archiveChainsRunning();
}

void copyQueue::checkWritesFinished()
{
    if (!writesPending())
        Q_EMIT writesFinished();
}

void copyQueue::stopWrites()
{
    // An eject that waited for the writes to end is not run: the manager leaves without it.
    disconnect(this, &copyQueue::writesFinished, nullptr, nullptr);
    // Only the head of the queue ever started; a package's head may be gone already.
    const QList<QObject*> waiting = copyThreadList.mid(1);
    copyThreadList = copyThreadList.mid(0, 1);
    qCDebug(lcManager) << " \n usbManagerWidget::stopStickWrites() | copies that never started :"
                       << waiting.size();
    qDeleteAll(waiting);
    fileWorkerThread::stopAll();
    laneCopiesStopped->store(true);
}
