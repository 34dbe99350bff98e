/*
 * Builds the byte images of update and configuration files for tests. updateContent places its
 * fields at offsets from a base chosen by headerByte, then writes a checksum byte that brings the
 * byte sum to 0 mod 256, or one off. configurationContent writes date and serial fields and
 * appends parameter records, skipping the last six bytes of each 512-byte block. The *File
 * functions apply the matching scrambling: a fixed rotation for updates and a chained rotation for
 * configurations. The write* functions save the result through testFolders.
 */
#include "vrcFixture.h"

#include "testFolders.h"
#include "workers/vrcConstants.h"

#include <algorithm>

namespace vrcFixture {

namespace {

quint8 rotateLeft(quint8 byte, int count)
{
    count %= 8;
    // A count of 0 or 8 returns the byte unchanged, which avoids a shift by 8; e.g.
    // rotateLeft(0x81, 1) gives 0x03.
    return count == 0 ? byte : quint8((byte << count) | (byte >> (8 - count)));
}

quint8 rotateRight(quint8 byte, int count)
{
    // A right rotation by c is a left rotation by 8 - c % 8; c = 0 gives a left rotation by 8,
    // which rotateLeft reduces to none.
    return rotateLeft(byte, 8 - count % 8);
}

void put(QByteArray& bytes, qsizetype offset, int value)
{
    bytes[offset] = char(quint8(value));
}

// Parameter bytes may not land in the last 6 bytes of a 512-byte block.
bool isBlockTrailer(qsizetype offset)
{
    return offset % 512 >= 506;
}

} // namespace

QByteArray updateContent(const updateFields& fields)
{
    // headerByte 1 gives base 0 and 2 gives 32; headerByte 0 wraps to 255 and gives base 8160.
    const qsizetype base = 32 * ((fields.headerByte - 1) & 0xFF);
    // The checksum is the last byte, at base + 63 or size - 1 if that is larger; e.g. base 0 with
    // size 0 gives a 64-byte file with the sum at 63.
    const qsizetype sumOffset = std::max<qsizetype>(base + 63, fields.size - 1);
    QByteArray bytes(sumOffset + 1, '\0');

    put(bytes, 0, fields.headerByte);
    // The flag is judged on the stored byte: an unscrambled file keeps 0 there.
    put(bytes, 10,
        fields.scrambled ? rotateRight(vrcConstants::scrambledFlag, vrcConstants::startRotation) : 0);
    put(bytes, base + 16,
        fields.codeByte >= 0 ? fields.codeByte : vrcConstants::periphCodeBytes.at(fields.periphIndex));
    put(bytes, base + 18, fields.versionValue & 0xFF);
    put(bytes, base + 19, (fields.versionValue >> 8) & 0xFF);
    put(bytes, base + 32, fields.testByte1 >= 0 ? fields.testByte1 : vrcConstants::headerTestValue1);
    put(bytes, base + 33, fields.testByte2 >= 0 ? fields.testByte2 : vrcConstants::headerTestValue2);
    put(bytes, base + 35, fields.subIndex);

    unsigned sum = 0;
    for (const char byte : bytes)
        sum += quint8(byte);
    // The sum byte is still zero while the others are summed; e.g. a sum of 300 leaves 44, so 212
    // is stored, and goodSum false stores one more.
    put(bytes, sumOffset, (256 - sum % 256) % 256 + (fields.goodSum ? 0 : 1));
    return bytes;
}

QByteArray updateFile(const updateFields& fields)
{
    const QByteArray content = updateContent(fields);
    return fields.scrambled ? scramblePlain(content) : content;
}

QByteArray parameterRecord(int id, int type, int decimals, qint64 number)
{
    QByteArray record(22, '\0');
    put(record, 0, id & 0xFF);
    put(record, 1, (id >> 8) & 0xFF);
    put(record, 2, type);
    put(record, 4, decimals);
    const auto littleEndian = [&](int first, int count) {
        for (int i = 0; i < count; ++i)
            put(record, first + i, int((quint64(number) >> (8 * i)) & 0xFF));
    };
    // Types 2, 3 and 4 store 1, 2 and 4 little-endian bytes at offsets 7, 8 and 10, types 6 and 7
    // one byte at 6, and any other type no value; e.g. type 3 with 0x1234 puts 0x34 at 8 and 0x12
    // at 9.
    switch (type) {
    case 2:
        littleEndian(7, 1);
        break;
    case 3:
        littleEndian(8, 2);
        break;
    case 4:
        littleEndian(10, 4);
        break;
    case 6:
    case 7:
        littleEndian(6, 1);
        break;
    default:
        break;
    }
    return record;
}

QByteArray textParameterRecord(int id, const QByteArray& text)
{
    QByteArray record = parameterRecord(id, 5, 0, 0);
    // The text is cut to 15 bytes and replaces as many bytes from offset 6, so the record stays 22
    // bytes long.
    record.replace(6, std::min<qsizetype>(text.size(), 15), text.left(15));
    return record;
}

QByteArray configurationContent(const configurationFields& fields)
{
    QByteArray bytes(66, '\0');
    put(bytes, 4, fields.yearByte);
    put(bytes, 5, fields.month);
    put(bytes, 6, fields.day);
    put(bytes, 7, fields.hour);
    put(bytes, 8, fields.minute);
    put(bytes, 22, fields.serialSecond);
    put(bytes, 23, fields.serialFirst);
    // The serial value is stored high byte first, unlike the little-endian numbers in parameter
    // records.
    put(bytes, 24, (fields.serialValue >> 8) & 0xFF);
    put(bytes, 25, fields.serialValue & 0xFF);

    const auto append = [&bytes](char byte) {
        // Before each byte, offsets 506 to 511 of a block are filled with 0xEE, so a record that
        // reaches a block's end is split around the trailer.
        while (isBlockTrailer(bytes.size()))
            bytes.append(char(0xEE));
        bytes.append(byte);
    };
    for (const QByteArray& record : fields.records)
        for (const char byte : record)
            append(byte);
    // The padding to fields.size follows the same trailer rule; a smaller size leaves the content
    // at its own length.
    while (bytes.size() < fields.size)
        bytes.append(isBlockTrailer(bytes.size()) ? char(0xEE) : '\0');
    return bytes;
}

QByteArray configurationFile(const configurationFields& fields)
{
    const QByteArray content = configurationContent(fields);
    return fields.scrambled ? scrambleChained(content) : content;
}

QByteArray configuration(int serialValue)
{
    configurationFields fields;
    fields.serialValue = serialValue;
    return configurationFile(fields);
}

QByteArray scramblePlain(const QByteArray& plain)
{
    QByteArray stored = plain;
    for (char& byte : stored)
        byte = char(rotateLeft(quint8(byte), vrcConstants::startRotation));
    return stored;
}

QByteArray scrambleChained(const QByteArray& plain)
{
    QByteArray stored = plain;
    int rotation = vrcConstants::startRotation;
    for (char& byte : stored) {
        byte = char(rotateLeft(quint8(byte), rotation));
        // Each next rotation is 1 to 8, taken from the low three bits of the byte just stored, so
        // a change to one byte changes how every later byte is stored.
        rotation = (quint8(byte) & 7) + 1;
    }
    return stored;
}

bool writeUpdateFile(const QString& path, const updateFields& fields)
{
    return testFolders::writeFile(path, updateFile(fields));
}

bool writeConfigurationFile(const QString& path, const configurationFields& fields)
{
    return testFolders::writeFile(path, configurationFile(fields));
}

} // namespace vrcFixture
