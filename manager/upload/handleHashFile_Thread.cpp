/*
 * Runs hashFileContent on its own thread, with its cancelled flag as the stop signal, and emits
 * the digest only when it was not cancelled. The object deletes itself once run has ended.
 */
#include "manager/upload/handleHashFile_Thread.h"

#include "app/logCategories.h"
#include "manager/upload/ftpUploadRules.h"

handleHashFile_Thread::handleHashFile_Thread(const QString& path)
    : fileWorkerThread(nullptr), qmfFilePath(path)
{
    qCDebug(lcManager) << " \n handleHashFile_Thread::handleHashFile_Thread() | CONSTRUCTOR | path :"
                       << qmfFilePath;
    // Self-deleting on finish, so a holder must expect it to vanish; the dialog holds it through a
    // QPointer.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

handleHashFile_Thread::~handleHashFile_Thread()
{
    qCDebug(lcManager) << " \n handleHashFile_Thread::~handleHashFile_Thread() | DESTRUCTOR";
}

void handleHashFile_Thread::cancel()
{
    cancelled = true;
}

void handleHashFile_Thread::run()
{
    const QByteArray digest = ftpUploadRules::hashFileContent(qmfFilePath, &cancelled);
    // Checked again after the read, so a cancel that arrives after the last block still suppresses
    // the signal.
    if (!cancelled)
        Q_EMIT digestReady(digest);
}
