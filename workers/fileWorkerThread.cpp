#include "workers/fileWorkerThread.h"

#include "drives/usbDriveInfoStruct.h"
#include "platform/nativeFileSystem.h"

#include <atomic>

namespace {
std::atomic<int> liveWorkers{0};
} // namespace

fileWorkerThread::fileWorkerThread(QObject* parent)
    : QThread(parent), root(selectedUsbDrivePath), stickFiles(root)
{
    ++liveWorkers;
}

fileWorkerThread::~fileWorkerThread()
{
    --liveWorkers;
}

int fileWorkerThread::liveCount()
{
    return liveWorkers.load();
}

bool fileWorkerThread::isLinkFreeOnStick(const QString& path) const
{
    return nativeFileSystem::isLinkFreeBelow(root, path);
}

bool fileWorkerThread::copyToStick(const QString& source, const QString& target) const
{
    return stickFiles.copyAsNew(source, target);
}
