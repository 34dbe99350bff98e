/*
 * Copies one update package to exactly the destination it was given, with no free-name search. On
 * success it emits itself with that destination, so the receiver can tell which worker finished.
 */
#include "workers/handleCopyQuf_Thread.h"

#include "app/logCategories.h"

handleCopyQuf_Thread::handleCopyQuf_Thread(QFileInfo package, QString target, QObject* parent)
    : fileWorkerThread(parent), source(std::move(package)), sourcePath(source.absoluteFilePath()),
      destination(std::move(target))
{
    qCDebug(lcWorkers) << " \n handleCopyQuf_Thread::handleCopyQuf_Thread() | CONSTRUCTOR";
}

handleCopyQuf_Thread::~handleCopyQuf_Thread()
{
    qCDebug(lcWorkers) << " \n handleCopyQuf_Thread::~handleCopyQuf_Thread() | DESTRUCTOR";
}

void handleCopyQuf_Thread::run()
{
    // An occupied destination fails like any other copy: nothing is ever replaced.
    if (!copyToStick(sourcePath, destination)) {
        qCDebug(lcWorkers) << " handleCopyQuf_Thread::run() | Cannot copy " << sourcePath << " to "
                           << destination;
        return;
    }
    Q_EMIT qufCopyDone(this, destination);
}
