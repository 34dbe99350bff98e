#include "workers/handleCopyQmf_Thread.h"

#include "workers/fileHelpers.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

handleCopyQmf_Thread::handleCopyQmf_Thread(qmfFileInfoStruct fileInfo, QString destination, QObject* parent)
    : QThread(parent), info(std::move(fileInfo)), destinationPath(std::move(destination))
{
    qDebug() << " \n handleCopyQmf_Thread::handleCopyQmf_Thread() | CONSTRUCTOR";
}

handleCopyQmf_Thread::~handleCopyQmf_Thread()
{
    qDebug() << " \n handleCopyQmf_Thread::~handleCopyQmf_Thread() | DESTRUCTOR";
}

void handleCopyQmf_Thread::run()
{
    const QString target = findSuitableName(destinationPath);
    // QFile::copy never overwrites: a file that took the name meanwhile makes the copy fail.
    if (!QFile::copy(info.filePath, target)) {
        qDebug() << " handleCopyQmf_Thread::run() | Cannot copy " << info.filePath << " to " << target
                 << " ... WTF !";
        return;
    }
    info.fileName = QFileInfo(target).fileName();
    info.filePath = target;
    Q_EMIT qmfCopyDone(info);
}
