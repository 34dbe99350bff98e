#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One configuration row of the manager's first tab.
struct configurationFileInfoStruct
{
    QString extraText0;
    QString configurationFilePath;
    // Relative path of the controller family's icon; carried along, not shown.
    QString iconPath;
    // "Solvik" with the " - V..." version suffix, or "Quorix".
    QString deviceType;
    // Local time, seconds 0.
    QDateTime exportDate;
    QString serialNumber;
    QString extraText6;
    QString extraText7;
};

Q_DECLARE_METATYPE(configurationFileInfoStruct)
