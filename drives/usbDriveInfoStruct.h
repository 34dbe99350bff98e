#pragma once

#include <QString>

// One removable drive as the selection screen found it.
struct usbDriveInfoStruct
{
    QString drivePath; // the root, ending in "/"
    QString driveName; // trimmed label, or the catalogue's "Commun/RemovableDisk"
    int totalDriveSpace_MB = 0;
    int availableSpace_MB = 0;
    bool hasSprayerFolder = false;
};

// The drive the user picked; GUI thread only. Workers get paths passed in instead.
extern QString selectedUsbDrivePath;
extern QString selectedUsbDriveName;
extern int selectedUsbDriveTotalSpace_MB;
extern int selectedUsbDriveAvailableSpace_MB;
extern bool selectedUsbDriveHasSprayerFolder;
