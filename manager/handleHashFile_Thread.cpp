/*
 * Hashes one file's content on a thread of its own and emits the digest unless cancel() was called
 * first. The hashing is handed a pointer to the cancelled flag, so it can see a cancel that comes
 * while it runs. The thread deletes itself once it finishes.
 */
#include "manager/handleHashFile_Thread.h"

#include "manager/ftpUploadRules.h"

#include <QDebug>

handleHashFile_Thread::handleHashFile_Thread(const QString& path)
    : fileWorkerThread(nullptr), qmfFilePath(path)
{
    qDebug() << " \n handleHashFile_Thread::handleHashFile_Thread() | CONSTRUCTOR | path :" << qmfFilePath;
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

handleHashFile_Thread::~handleHashFile_Thread()
{
    qDebug() << " \n handleHashFile_Thread::~handleHashFile_Thread() | DESTRUCTOR";
}

void handleHashFile_Thread::cancel()
{
    cancelled = true;
}

void handleHashFile_Thread::run()
{
    // hashFileContent gets the flag's address, so a cancel made during the read reaches it.
    const QByteArray digest = ftpUploadRules::hashFileContent(qmfFilePath, &cancelled);
    if (!cancelled)
        Q_EMIT digestReady(digest);
}
