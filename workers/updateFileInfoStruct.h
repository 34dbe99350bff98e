#pragma once

#include <QMetaType>
#include <QString>

// One update-file row of the manager's second tab; a list of two describes a name conflict
// (entry 0 the file on the stick, entry 1 the new one).
struct updateFileInfoStruct
{
    // Solvik only: the peripheral the file is for; empty and 0 for a Quorix package.
    QString periphCode;
    int periphIndex = 0;
    // "Update " (catalogue text) followed by the peripheral's name, or by "Quorix".
    QString deviceType;
    // "V12.03-4" for Solvik; the package's own text for Quorix.
    QString fullVersionName;
    int version = 0;
    int versionIndex = 0;
    int versionSubIndex = 0;
    QString filePath;
    // Lower-case hex SHA-1, or "none"; filled only on the entries of a conflict list.
    QString fileHash;
};

Q_DECLARE_METATYPE(updateFileInfoStruct)
