/*
 * Gives each tab's record type its stick path. fileTab keys its path counts and finds its records
 * by these paths.
 */
#include "manager/tabs/fileTab.h"

QString recordPath(const configurationFileInfoStruct& record)
{
    return record.configurationFilePath;
}

QString recordPath(const updateFileInfoStruct& record)
{
    return record.filePath;
}

QString recordPath(const qmfFileInfoStruct& record)
{
    return record.filePath;
}

QString recordPath(const QFileInfo& shpFile)
{
    return shpFile.absoluteFilePath();
}
