#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One job collection row of the manager's third tab.
struct qmfFileInfoStruct
{
    QString fileName;
    // "NULL" until the file name has given a serial number.
    QString serialNumber;
    QDateTime exportDate;
    QString filePath;
    // Catalogue text of "Commun/Yes" once the collection has been sent, else of "Commun/No".
    QString exportState;
};

Q_DECLARE_METATYPE(qmfFileInfoStruct)
