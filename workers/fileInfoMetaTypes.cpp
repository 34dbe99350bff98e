/*
 * Registers the update, configuration and job-collection records, and the list that carries an
 * update conflict, with Qt's meta-type system, so queued signals between threads can copy them.
 */
#include "workers/fileInfoMetaTypes.h"

#include "workers/configurationFileInfoStruct.h"
#include "workers/qmfFileInfoStruct.h"
#include "workers/updateFileInfoStruct.h"

#include <QList>

void registerFileInfoMetaTypes()
{
    qRegisterMetaType<configurationFileInfoStruct>("configurationFileInfoStruct");
    qRegisterMetaType<updateFileInfoStruct>("updateFileInfoStruct");
    qRegisterMetaType<QList<updateFileInfoStruct>>("QList<updateFileInfoStruct>");
    qRegisterMetaType<qmfFileInfoStruct>("qmfFileInfoStruct");
}
