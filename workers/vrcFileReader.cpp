#include "workers/vrcFileReader.h"

#include "app/logCategories.h"
#include "platform/nativeFileSystem.h"
#include "workers/vrcConstants.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include <algorithm>
#include <array>

namespace {

constexpr int flagOffset = 10;
constexpr int periphOffset = 16;
constexpr int versionOffset = 18;
constexpr int headerTestOffset1 = 32;
constexpr int headerTestOffset2 = 33;
constexpr int subIndexOffset = 35;
constexpr int versionDivisorLimit = 8000;

constexpr int configurationHeaderSize = 66;
constexpr int yearOffset = 4;
constexpr int monthOffset = 5;
constexpr int dayOffset = 6;
constexpr int hourOffset = 7;
constexpr int minuteOffset = 8;
constexpr int serialSecondOffset = 22;
constexpr int serialFirstOffset = 23;
constexpr int serialValueOffset = 24;
constexpr int yearBase = 1792;
// Each 512-byte block of a configuration ends with 6 bytes that hold no parameter data.
constexpr int blockSize = 512;
constexpr int blockDataSize = 506;
constexpr int parameterRecordSize = 22;
constexpr int versionParameterId = 50;
// So no record ever spans a block's trailer: each lies whole in the file, at an offset of its own.
static_assert((blockDataSize - configurationHeaderSize) % parameterRecordSize == 0 &&
              blockDataSize % parameterRecordSize == 0);

// A byte past the end reads as 0 and is unreadable.
int byteAt(QByteArrayView data, qsizetype offset, bool* ok = nullptr)
{
    const bool inside = offset >= 0 && offset < data.size();
    if (ok)
        *ok = inside;
    return inside ? quint8(data.at(offset)) : 0;
}

quint8 rotateRight(quint8 byte, int count)
{
    return quint8((byte >> count) | (byte << (8 - count)));
}

quint8 rotated(quint8 byte, int count)
{
    return count >= 1 && count <= 7 ? rotateRight(byte, count) : byte;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// "d digits behind the point"; values with fewer digits get leading zeros (5 with 2 places is 0.05).
QString withDecimalPlaces(qint64 value, int places)
{
    QString digits = QString::number(value < 0 ? -value : value);
    if (places > 0) {
        if (digits.size() <= places)
            digits = digits.rightJustified(places + 1, QLatin1Char('0'));
        digits.insert(digits.size() - places, QLatin1Char('.'));
    }
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace

vrcFileReader::loadResult vrcFileReader::load(const QString& path, QByteArray& bytes, bool followLinks)
{
    bytes.clear();
    QFile file;
    if (!nativeFileSystem::openRegularFile(file, path, followLinks))
        return loadResult::CannotOpen;
    const qint64 size = file.size();
    if (size > maximumFileSize)
        return loadResult::TooLarge;
    // A file that grows while it is read is still held to the bound.
    bytes.resize(std::min<qint64>(size + 1, maximumFileSize + 1));
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > maximumFileSize)
                break;
            bytes.resize(std::min<qint64>(2 * total, maximumFileSize + 1));
        }
        const qint64 got = file.read(bytes.data() + total, bytes.size() - total);
        if (got < 0) {
            bytes.clear();
            return loadResult::ReadFailed;
        }
        if (got == 0)
            break;
        total += got;
    }
    if (total > maximumFileSize) {
        bytes.clear();
        return loadResult::TooLarge;
    }
    bytes.truncate(total);
    return loadResult::Loaded;
}

bool vrcFileReader::checkIntegrity(QByteArrayView content)
{
    unsigned sum = 0;
    for (const char byte : content)
        sum += quint8(byte);
    if (sum % 256 != 0)
        return false;
    qCDebug(lcWorkers) << " File integrity verified !";
    return true;
}

int vrcFileReader::descramble(QByteArray& bytes, bool chained)
{
    auto* data = reinterpret_cast<quint8*>(bytes.data());
    int rotation = vrcConstants::startRotation;
    if (!chained) {
        // One count for the whole file (update files are the large ones): a table of 256.
        std::array<quint8, 256> table;
        for (int byte = 0; byte < 256; ++byte)
            table[byte] = rotated(quint8(byte), rotation);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            data[i] = table[data[i]];
        return rotation;
    }
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 stored = data[i];
        data[i] = rotated(stored, rotation);
        rotation = (stored & 7) + 1;
    }
    return rotation;
}

vrcFileReader::updateResult vrcFileReader::readUpdate(QByteArray& bytes, updateFileInfoStruct& info)
{
    bool flagRead = false;
    if (byteAt(bytes, flagOffset, &flagRead) == vrcConstants::scrambledFlag && flagRead)
        descramble(bytes, false);
    if (!checkIntegrity(bytes))
        return updateResult::BadSum;

    const int moduloVal = (byteAt(bytes, 0) - 1) & 0xFF;
    const qsizetype base = 32 * moduloVal;
    if (byteAt(bytes, base + headerTestOffset1) != vrcConstants::headerTestValue1 ||
        byteAt(bytes, base + headerTestOffset2) != vrcConstants::headerTestValue2)
        return updateResult::BadHeader;

    // Refused rather than shown without a name: a code we do not know is no update we can describe.
    const int codeByte = byteAt(bytes, base + periphOffset);
    const auto& codes = vrcConstants::periphCodeBytes;
    const auto found = std::find(codes.begin(), codes.end(), codeByte);
    if (found == codes.end()) {
        qCDebug(lcWorkers) << " unknown peripheral code :" << codeByte;
        return updateResult::BadHeader;
    }
    info.periphIndex = int(found - codes.begin());
    info.periphCode = QString::fromLatin1(vrcConstants::periphCodes.at(info.periphIndex));

    int value = byteAt(bytes, base + versionOffset) | byteAt(bytes, base + versionOffset + 1) << 8;
    if (value > versionDivisorLimit)
        value /= 10;
    info.version = value / 100;
    info.versionIndex = value % 100;
    info.versionSubIndex = byteAt(bytes, base + subIndexOffset);
    info.fullVersionName = QStringLiteral("V%1.%2-%3")
                               .arg(info.version)
                               .arg(twoDigits(info.versionIndex))
                               .arg(info.versionSubIndex);
    return updateResult::Update;
}

bool vrcFileReader::readConfiguration(QByteArray& bytes, bool scrambled, configurationFileInfoStruct& info)
{
    if (scrambled)
        descramble(bytes, true);
    if (bytes.size() <= configurationHeaderSize)
        return false;

    const int serialValue = byteAt(bytes, serialValueOffset) << 8 | byteAt(bytes, serialValueOffset + 1);
    const QString serial = QStringLiteral("800") + twoDigits(byteAt(bytes, serialFirstOffset)) +
                           twoDigits(byteAt(bytes, serialSecondOffset)) +
                           (serialValue == 0 ? QStringLiteral("00000") : QString::number(serialValue));

    appendVersion(info, bytes);

    const QDate date(yearBase + byteAt(bytes, yearOffset), byteAt(bytes, monthOffset),
                     byteAt(bytes, dayOffset));
    const QTime time(byteAt(bytes, hourOffset), byteAt(bytes, minuteOffset), 0);
    if (!date.isValid() || !time.isValid())
        return false;
    QDateTime exportDate(date, time, Qt::LocalTime);
    if (!exportDate.isValid()) {
        // The clock time falls in this PC's daylight-saving gap. The controller wrote it all the
        // same: keep its fields, at the offset that held the day before.
        const int offset = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
        exportDate = QDateTime(date, time, Qt::OffsetFromUTC, offset);
    }
    info.exportDate = exportDate;
    info.serialNumber = serial;
    return true;
}

void vrcFileReader::appendVersion(configurationFileInfoStruct& info, QByteArrayView content)
{
    // The parameter area is every byte from the header on except each block's trailer; records
    // are read where they lie, without gathering the area.
    for (qsizetype start = configurationHeaderSize; start + parameterRecordSize <= content.size();) {
        if (start % blockSize + parameterRecordSize > blockDataSize) {
            start += blockSize - start % blockSize;
            continue;
        }
        const QByteArrayView record = content.sliced(start, parameterRecordSize);
        // The id (bytes 0 and 1, little-endian) is compared as a number: no text per record.
        if ((quint8(record.at(0)) | quint8(record.at(1)) << 8) == versionParameterId)
            info.deviceType += QStringLiteral(" - V") + parameterValue(record).simplified();
        start += parameterRecordSize;
    }
}

QString vrcFileReader::parameterId(QByteArrayView record)
{
    bool lowRead = false;
    bool highRead = false;
    const int low = byteAt(record, 0, &lowRead);
    const int high = byteAt(record, 1, &highRead);
    if (!lowRead || !highRead)
        return QStringLiteral("convFailed");
    return QString::number(high << 8 | low);
}

int vrcFileReader::parameterType(QByteArrayView record)
{
    bool ok = false;
    const int type = byteAt(record, 2, &ok);
    if (!ok)
        qCDebug(lcWorkers) << "getTypeFromBA / convFailed";
    return type;
}

int vrcFileReader::parameterDecimals(QByteArrayView record)
{
    bool ok = false;
    const int places = byteAt(record, 4, &ok);
    if (!ok)
        qCDebug(lcWorkers) << "getDeceimalPointFromBA / convFailed";
    return places;
}

QString vrcFileReader::parameterValue(QByteArrayView record)
{
    const QString noValue = QStringLiteral("NULL");
    // Little-endian bytes from first to first + count - 1; false when one lies past the end.
    const auto readBytes = [&record](int first, int count, quint32& value) {
        value = 0;
        for (int i = count - 1; i >= 0; --i) {
            bool ok = false;
            value = value << 8 | quint32(byteAt(record, first + i, &ok));
            if (!ok)
                return false;
        }
        return true;
    };

    quint32 raw = 0;
    qint64 number = 0;
    switch (parameterType(record)) {
    case 2:
        if (!readBytes(7, 1, raw))
            return noValue;
        number = raw;
        break;
    case 3:
        if (!readBytes(8, 2, raw))
            return noValue;
        number = qint16(quint16(raw));
        break;
    case 4:
        // Read as signed, like the 16-bit values: 2^31 and more are negative numbers.
        if (!readBytes(10, 4, raw))
            return noValue;
        number = qint32(raw);
        break;
    case 5: {
        if (record.size() <= 6)
            return noValue;
        const QByteArrayView text = record.sliced(6, std::min<qsizetype>(15, record.size() - 6));
        const qsizetype end = text.indexOf('\0');
        return QString::fromLatin1(end < 0 ? text : text.first(end));
    }
    case 6:
    case 7:
        if (!readBytes(6, 1, raw))
            return noValue;
        return QString::number(raw);
    default:
        return noValue;
    }
    return withDecimalPlaces(number, parameterDecimals(record));
}
