/*
 * Keeps a mutex-guarded set holding every worker from its constructor to its destructor, which
 * liveCount and stopAll read. Each worker copies the stick root when it is made and sends its
 * copies through a stickFileSystem built on that root, with its atomic stop flag as the cancel
 * check.
 */
#include "workers/fileWorkerThread.h"

#include "app/logCategories.h"
#include "drives/usbDriveInfoStruct.h"
#include "platform/nativeFileSystem.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace {
QMutex liveWorkersLock;
QSet<fileWorkerThread*> liveWorkers;
} // namespace

// root is declared before stickFiles, so it is already set when stickFiles is built from it.
fileWorkerThread::fileWorkerThread(QObject* parent)
    : QThread(parent), root(selectedUsbDrivePath), stickFiles(root)
{
    const QMutexLocker locker(&liveWorkersLock);
    liveWorkers.insert(this);
}

fileWorkerThread::~fileWorkerThread()
{
    const QMutexLocker locker(&liveWorkersLock);
    liveWorkers.remove(this);
}

int fileWorkerThread::liveCount()
{
    const QMutexLocker locker(&liveWorkersLock);
    return int(liveWorkers.size());
}

void fileWorkerThread::requestStop()
{
    stopping.store(true);
}

void fileWorkerThread::stopAll()
{
    const QMutexLocker locker(&liveWorkersLock);
    qCDebug(lcWorkers) << " \n fileWorkerThread::stopAll() | workers :" << liveWorkers.size();
    // The lock stays held through the loop, so no worker leaves the set while its flag is being
    // stored.
    for (fileWorkerThread* worker : std::as_const(liveWorkers))
        worker->requestStop();
}

bool fileWorkerThread::isLinkFreeOnStick(const QString& path) const
{
    return nativeFileSystem::isLinkFreeBelow(root, path);
}

bool fileWorkerThread::copyToStick(const QString& source, const QString& target) const
{
    return stickFiles.copyAsNew(source, target, [this] { return stopRequested(); });
}
