/*
 * Copies one job collection from info.filePath to a free name derived from the wished destination.
 * On success it rewrites the record's name and path to those of the copy and emits the record; a
 * failed copy is only logged.
 */
#include "workers/handleCopyQmf_Thread.h"

#include "app/logCategories.h"
#include "workers/fileHelpers.h"

handleCopyQmf_Thread::handleCopyQmf_Thread(qmfFileInfoStruct fileInfo, QString destination, QObject* parent)
    : fileWorkerThread(parent), info(std::move(fileInfo)), destinationPath(std::move(destination))
{
    qCDebug(lcWorkers) << " \n handleCopyQmf_Thread::handleCopyQmf_Thread() | CONSTRUCTOR";
}

handleCopyQmf_Thread::~handleCopyQmf_Thread()
{
    qCDebug(lcWorkers) << " \n handleCopyQmf_Thread::~handleCopyQmf_Thread() | DESTRUCTOR";
}

void handleCopyQmf_Thread::run()
{
    const QString target = findSuitableName(destinationPath);
    // Never replaces: a file that took the name meanwhile makes the copy fail.
    if (!copyToStick(info.filePath, target)) {
        qCDebug(lcWorkers) << " handleCopyQmf_Thread::run() | Cannot copy " << info.filePath << " to "
                           << target << " ... WTF !";
        return;
    }
    // The name is what follows the last '/': for example, ".../jobs(2).qmf" gives "jobs(2).qmf".
    info.fileName = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
    info.filePath = target;
    Q_EMIT qmfCopyDone(info);
}
