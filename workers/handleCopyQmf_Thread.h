#pragma once

#include "workers/qmfFileInfoStruct.h"

#include <QString>
#include <QThread>

// Copies one job collection onto the stick under a free name and reports the copy's record.
// Created unstarted; the copy queue starts it.
class handleCopyQmf_Thread : public QThread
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
