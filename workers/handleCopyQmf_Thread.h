#pragma once

#include "workers/fileWorkerThread.h"
#include "workers/qmfFileInfoStruct.h"

#include <QString>

// Copies one job collection onto the stick under a free name and reports the copy's record.
// Created unstarted; the copy queue starts it. A failed copy (a folder reached through a link, the
// stick full or gone, the source cut while it was read, a stop asked) reports nothing and leaves
// nothing.
class handleCopyQmf_Thread : public fileWorkerThread
{
    Q_OBJECT
public:
    // info.filePath is the source; destinationPath the wished path of the copy.
    handleCopyQmf_Thread(qmfFileInfoStruct info, QString destinationPath, QObject* parent = nullptr);
    ~handleCopyQmf_Thread() override;

Q_SIGNALS:
    // Only after a successful copy: fileName and filePath are those of the copy.
    void qmfCopyDone(const qmfFileInfoStruct& info);

protected:
    void run() override;

private:
    qmfFileInfoStruct info;
    QString destinationPath;
};
