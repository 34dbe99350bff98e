// The Quorix archives, read through the archiver.
#include "manager/usbManagerWidget.h"

#include "app/globals.h"
#include "drives/usbDriveInfoStruct.h"

void usbManagerWidget::listQcfFile()
{
    configuration_globalPath = selectedUsbDrivePath + configurationDirName;
}

void usbManagerWidget::listQufFile()
{
    rootDirectory_globalPath = selectedUsbDrivePath;
}
