/*
 * Storage for the picked drive's globals, which are empty, zero or false until set.
 */
#include "drives/usbDriveInfoStruct.h"

QString selectedUsbDrivePath;
QString selectedUsbDriveName;
int selectedUsbDriveTotalSpace_MB = 0;
int selectedUsbDriveAvailableSpace_MB = 0;
bool selectedUsbDriveHasSprayerFolder = false;
