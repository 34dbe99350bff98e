#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Builds Solvik ".vrc" files from field values, for tests, benchmarks and fuzz seeds. The layout is
// written out here independently of the reader; the genuineness values come from
// workers/vrcConstants.h.
namespace vrcFixture {

struct updateFields
{
    // Header position byte b0: the header base is 32 x ((b0 - 1) mod 256); 0 puts it at 8160.
    int headerByte = 1;
    // Position in the peripheral table, or a raw code byte when codeByte is 0 to 255.
    int periphIndex = 0;
    int codeByte = -1;
    // 16-bit version value (1203 reads as V12.03) and the sub-index byte.
    int versionValue = 1203;
    int subIndex = 4;
    // The two header test bytes; -1 takes the genuine values.
    int testByte1 = -1;
    int testByte2 = -1;
    bool scrambled = true;
    bool goodSum = true;
    // Minimum length; the file is always long enough for its header and the sum byte.
    int size = 0;
};

// The bytes as the reader sees them after descrambling, and the bytes as stored.
QByteArray updateContent(const updateFields& fields = {});
QByteArray updateFile(const updateFields& fields = {});

// One 22-byte parameter record; number is placed by type (2: byte 7, 3: bytes 8-9, 4: bytes 10-13,
// 6 and 7: byte 6), any other type leaves the value bytes 0.
QByteArray parameterRecord(int id, int type, int decimals, qint64 number);
// A type 5 record: up to 15 single-byte characters from byte 6.
QByteArray textParameterRecord(int id, const QByteArray& text);

struct configurationFields
{
    // Year - 1792 (233 is 2025), month, day, hour, minute as stored.
    int yearByte = 233;
    int month = 6;
    int day = 15;
    int hour = 14;
    int minute = 30;
    // Serial "800" + byte 23 + byte 22 + the big-endian value of bytes 24-25.
    int serialFirst = 5;
    int serialSecond = 12;
    int serialValue = 258;
    // Laid out from offset 66 in order, around the 6 trailing bytes of every 512-byte block.
    QList<QByteArray> records;
    // Minimum length, padded with zeros (block trailers are filled with 0xEE). A file of 66
    // bytes or fewer is no configuration, so the default leaves one byte after the header.
    int size = 67;
    bool scrambled = true;
};

QByteArray configurationContent(const configurationFields& fields = {});
QByteArray configurationFile(const configurationFields& fields = {});
// A scrambled configuration file that differs from others by its serial number alone.
QByteArray configuration(int serialValue);

// The inverse of the reader's two descrambling variants.
QByteArray scramblePlain(const QByteArray& plain);
QByteArray scrambleChained(const QByteArray& plain);

// Write the file, creating parent folders; false on failure.
bool writeUpdateFile(const QString& path, const updateFields& fields = {});
bool writeConfigurationFile(const QString& path, const configurationFields& fields = {});

} // namespace vrcFixture
