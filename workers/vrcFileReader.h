#pragma once

#include "workers/configurationFileInfoStruct.h"
#include "workers/updateFileInfoStruct.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The Solvik ".vrc" formats on their bytes: descrambling, the 8-bit sum, the update header, the
// configuration header and its parameter records. Stateless; each function works on the bytes it
// is given, and the readers descramble those bytes in place, so a file is held in memory once.
class vrcFileReader
{
public:
    // Far more than any controller writes. A configuration holds at most one record per 16-bit
    // parameter id: 65536 records of 22 bytes in 506-byte blocks come to 1.4 MiB. An update file
    // is the software of one peripheral module, of a few hundred KiB.
    static constexpr qint64 maximumFileSize = 16 * 1024 * 1024;

    enum class loadResult
    {
        Loaded,
        CannotOpen, // missing, not a regular file, or a link where none is followed
        TooLarge,   // refused without reading it
        ReadFailed  // the medium failed while it was read
    };
    // The whole file, by its bytes, into bytes.
    static loadResult load(const QString& path, QByteArray& bytes, bool followLinks);

    enum class updateResult
    {
        Update,
        BadSum,
        BadHeader // test bytes, or a peripheral code that is not in the table
    };
    // bytes as stored; they are descrambled in place when the flag byte says so. Fills the
    // peripheral index and code and the version fields; the caller adds the texts and the path.
    static updateResult readUpdate(QByteArray& bytes, updateFileInfoStruct& info);

    // bytes as stored, descrambled in place (chained variant) when scrambled is set. Fills the
    // export date and serial number and extends deviceType with the version suffix.
    static bool readConfiguration(QByteArray& bytes, bool scrambled, configurationFileInfoStruct& info);

    static bool checkIntegrity(QByteArrayView content);
    // Returns the rotation count the next byte would have had.
    static int descramble(QByteArray& bytes, bool chained);
    // Appends " - V" and the value of every parameter record with id 50.
    static void appendVersion(configurationFileInfoStruct& info, QByteArrayView content);

    // One 22-byte parameter record, or a shorter piece of one.
    static QString parameterId(QByteArrayView record);
    static int parameterType(QByteArrayView record);
    static int parameterDecimals(QByteArrayView record);
    static QString parameterValue(QByteArrayView record);
};
