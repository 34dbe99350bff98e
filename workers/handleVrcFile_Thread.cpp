#include "workers/handleVrcFile_Thread.h"

#include "app/globals.h"
#include "workers/fileHelpers.h"
#include "workers/vrcConstants.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QTimer>

#include <atomic>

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

const QString solvikIcon = QStringLiteral("images/Synch/SolvikIcon.png");

// A byte past the end reads as 0 and is unreadable.
int byteAt(const QByteArray& data, qsizetype offset, bool* ok = nullptr)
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

// The stick's configuration folder comes with its final "/", the update folder without.
QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString inFolder(const QString& folder, const QString& filePath)
{
    return joined(folder, QFileInfo(filePath).fileName());
}

configurationFileInfoStruct newSolvikConfiguration()
{
    configurationFileInfoStruct info;
    info.iconPath = solvikIcon;
    info.deviceType = QStringLiteral("Solvik");
    return info;
}

void copyOrLog(const QString& source, const QString& target)
{
    if (!QFile::copy(source, target))
        qDebug() << " Unknown error > Cannot Copy " << source << " to " << target;
}

std::atomic<int> liveWorkers{0};

} // namespace

int handleVrcFile_Thread::liveCount()
{
    return liveWorkers.load();
}

handleVrcFile_Thread::handleVrcFile_Thread(int jobMode, QString jobPath, QObject* parent)
    : QThread(parent), mode(jobMode), rotationCount(vrcConstants::startRotation), path(std::move(jobPath)),
      updateFolder(myVrcUpdateDirPath), configurationFolder(configuration_globalPath)
{
    ++liveWorkers;
    qDebug() << " \n handleVrcFile_Thread::handleVrcFile_Thread() | CONSTRUCTOR | mode :" << mode
             << "path :" << path;
    for (const char* code : vrcConstants::periphCodes)
        periphCode_List << QString::fromLatin1(code);
    periphName_List = xmlData.getUIText(QStringLiteral("Commun/periphList")).split(QLatin1Char('/'));

    connect(this, &QThread::finished, this, &QObject::deleteLater);
    QTimer::singleShot(100, this, [this] { start(); });
}

handleVrcFile_Thread::~handleVrcFile_Thread()
{
    --liveWorkers;
    qDebug() << " \n handleVrcFile_Thread::~handleVrcFile_Thread() | DESTRUCTOR | mode :" << mode;
}

void handleVrcFile_Thread::run()
{
    switch (mode) {
    case Mode_ListUpdate:
        listUpdateFolder();
        break;
    case Mode_ListConfiguration:
        listConfigurationFolder();
        break;
    case Mode_Add:
        addChosenFile();
        break;
    case Mode_configurationFileManuallyAdded:
        reportNewConfiguration();
        break;
    default:
        reportNewUpdate();
        break;
    }
}

void handleVrcFile_Thread::listUpdateFolder()
{
    const QDir folder(path);
    const QStringList names = folder.entryList(
        {QStringLiteral("*.vrc")}, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names)
        getVersionInfoFromVrc(joined(path, name));
}

void handleVrcFile_Thread::listConfigurationFolder()
{
    const QStringList names =
        QDir(path).entryList({QStringLiteral("*.vrc")},
                             QDir::AllEntries | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        configurationFileInfoStruct info = newSolvikConfiguration();
        info.configurationFilePath = joined(path, name);
        if (getConfigurationInfo(info, info.configurationFilePath, true))
            Q_EMIT vrcConfigurationInfo(info, false);
        else
            qDebug() << " Mode_ListConfiguration >> vrc File is NOT vrc configuration file";
    }
}

void handleVrcFile_Thread::addChosenFile()
{
    if (getVersionInfoFromVrc(path)) {
        const QString target = inFolder(updateFolder, path);
        const QFileInfo targetInfo(target);
        if (!targetInfo.exists() && !targetInfo.isSymLink()) {
            copyOrLog(path, target);
            return;
        }
        updateFileInfoStruct newFile = updateInfo;
        newFile.fileHash = getFileHash(path);
        // The stick's entry stands for its file even when that file does not read as an update:
        // the conflict's answer removes the file at its path.
        updateFileInfoStruct stickFile;
        if (getVersionInfoFromVrc(target))
            stickFile = updateInfo;
        stickFile.filePath = target;
        stickFile.fileHash = getFileHash(target);
        Q_EMIT fileConflict({stickFile, newFile});
        return;
    }

    configurationFileInfoStruct info = newSolvikConfiguration();
    if (!getConfigurationInfo(info, path, true)) {
        qDebug() << " Mode_Add >> vrc File is NOT vrc configuration file (and not update file)";
        return;
    }
    copyOrLog(path, findSuitableName(inFolder(configurationFolder, path)));
}

void handleVrcFile_Thread::reportNewConfiguration()
{
    configurationFileInfoStruct info = newSolvikConfiguration();
    if (!getConfigurationInfo(info, path, true)) {
        qDebug() << " Mode_configurationFileManuallyAdded >> vrc File is NOT vrc configuration file";
        return;
    }
    info.configurationFilePath = QFileInfo(inFolder(configurationFolder, path)).absoluteFilePath();
    Q_EMIT vrcConfigurationInfo(info, true);
}

void handleVrcFile_Thread::reportNewUpdate()
{
    if (!getVersionInfoFromVrc(path)) {
        qDebug() << " Vrc Update is corrupted ...";
        return;
    }
    updateInfo.filePath = inFolder(updateFolder, path);
    Q_EMIT vrcUpdateInfo(updateInfo, true);
}

QString handleVrcFile_Thread::updateText()
{
    if (updatePrefix.isNull())
        updatePrefix = xmlData.getUIText(QStringLiteral("Commun/Update"));
    return updatePrefix;
}

bool handleVrcFile_Thread::checkVrcFileIntegrity(const QByteArray& content)
{
    unsigned sum = 0;
    for (const char byte : content)
        sum += quint8(byte);
    if (sum % 256 != 0)
        return false;
    qDebug() << " File integrity verified !";
    return true;
}

QByteArray handleVrcFile_Thread::decodeVrcFile(const QByteArray& stored, bool chained)
{
    QByteArray plain(stored.size(), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const quint8*>(stored.constData());
    auto* out = reinterpret_cast<quint8*>(plain.data());
    rotationCount = vrcConstants::startRotation;
    const auto rotated = [](quint8 byte, int count) {
        return count >= 1 && count <= 7 ? rotateRight(byte, count) : byte;
    };
    if (!chained) {
        // One count for the whole file (update files are the large ones): a table of 256.
        std::array<quint8, 256> table;
        for (int byte = 0; byte < 256; ++byte)
            table[byte] = rotated(quint8(byte), rotationCount);
        for (qsizetype i = 0; i < stored.size(); ++i)
            out[i] = table[in[i]];
        return plain;
    }
    for (qsizetype i = 0; i < stored.size(); ++i) {
        out[i] = rotated(in[i], rotationCount);
        rotationCount = (in[i] & 7) + 1;
    }
    return plain;
}

bool handleVrcFile_Thread::getVersionInfoFromVrc(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << " getVersionInfoFromVrc / Cannot open vrcFile";
        return false;
    }
    QByteArray content = file.readAll();
    file.close();

    bool flagRead = false;
    if (byteAt(content, flagOffset, &flagRead) == vrcConstants::scrambledFlag && flagRead)
        content = decodeVrcFile(content, false);

    if (!checkVrcFileIntegrity(content)) {
        qDebug() << " File integrity check return false ... ";
        Q_EMIT isNotUpdateVRC(path);
        return false;
    }

    const int moduloVal = (byteAt(content, 0) - 1) & 0xFF;
    const qsizetype base = 32 * moduloVal;
    if (byteAt(content, base + headerTestOffset1) != vrcConstants::headerTestValue1 ||
        byteAt(content, base + headerTestOffset2) != vrcConstants::headerTestValue2) {
        qDebug() << " HEADER TEST ERROR ... ";
        Q_EMIT headerTestError(path);
        return false;
    }

    // Refused rather than shown without a name: a code we do not know is no update we can describe.
    const int codeByte = byteAt(content, base + periphOffset);
    const auto& codes = vrcConstants::periphCodeBytes;
    const auto found = std::find(codes.begin(), codes.end(), codeByte);
    if (found == codes.end()) {
        qDebug() << " HEADER TEST ERROR ... unknown peripheral code :" << codeByte;
        Q_EMIT headerTestError(path);
        return false;
    }
    const int periphIndex = int(found - codes.begin());

    updateFileInfoStruct info;
    info.periphIndex = periphIndex;
    info.periphCode = periphCode_List.value(periphIndex);
    info.deviceType = updateText() + periphName_List.value(periphIndex);

    int value = byteAt(content, base + versionOffset) | byteAt(content, base + versionOffset + 1) << 8;
    if (value > versionDivisorLimit)
        value /= 10;
    info.version = value / 100;
    info.versionIndex = value % 100;
    info.versionSubIndex = byteAt(content, base + subIndexOffset);
    info.fullVersionName = QStringLiteral("V%1.%2-%3")
                               .arg(info.version)
                               .arg(twoDigits(info.versionIndex))
                               .arg(info.versionSubIndex);
    info.filePath = filePath;

    if (mode == Mode_ListUpdate)
        Q_EMIT vrcUpdateInfo(info, false);
    else
        updateInfo = info;
    return true;
}

bool handleVrcFile_Thread::getConfigurationInfo(configurationFileInfoStruct& info, const QString& filePath,
                                                bool descramble)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << " getConfigurationInfo / Cannot open vrcFile" << filePath;
        return false;
    }
    QByteArray content = file.readAll();
    file.close();
    if (descramble)
        content = decodeVrcFile(content, true);
    if (content.size() <= configurationHeaderSize)
        return false;

    const int serialValue = byteAt(content, serialValueOffset) << 8 | byteAt(content, serialValueOffset + 1);
    const QString serial = QStringLiteral("800") + twoDigits(byteAt(content, serialFirstOffset)) +
                           twoDigits(byteAt(content, serialSecondOffset)) +
                           (serialValue == 0 ? QStringLiteral("00000") : QString::number(serialValue));

    getVrcConfigurationVersion(info, content);

    const QDate date(yearBase + byteAt(content, yearOffset), byteAt(content, monthOffset),
                     byteAt(content, dayOffset));
    const QTime time(byteAt(content, hourOffset), byteAt(content, minuteOffset), 0);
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

void handleVrcFile_Thread::getVrcConfigurationVersion(configurationFileInfoStruct& info,
                                                      const QByteArray& content)
{
    QByteArray area;
    area.reserve(content.size());
    for (qsizetype offset = configurationHeaderSize; offset < content.size();) {
        const qsizetype blockStart = offset - offset % blockSize;
        const qsizetype dataEnd = std::min<qsizetype>(blockStart + blockDataSize, content.size());
        if (offset < dataEnd)
            area.append(content.constData() + offset, dataEnd - offset);
        offset = blockStart + blockSize;
    }

    // The id (bytes 0 and 1, little-endian) is compared as a number: no text per record.
    const auto* bytes = reinterpret_cast<const quint8*>(area.constData());
    for (qsizetype start = 0; start + parameterRecordSize <= area.size(); start += parameterRecordSize) {
        if ((bytes[start] | bytes[start + 1] << 8) == versionParameterId)
            info.deviceType +=
                QStringLiteral(" - V") + getValueFromBA(area.mid(start, parameterRecordSize)).simplified();
    }
}

QString handleVrcFile_Thread::getIdFromBA(const QByteArray& record)
{
    bool lowRead = false;
    bool highRead = false;
    const int low = byteAt(record, 0, &lowRead);
    const int high = byteAt(record, 1, &highRead);
    if (!lowRead || !highRead)
        return QStringLiteral("convFailed");
    return QString::number(high << 8 | low);
}

int handleVrcFile_Thread::getTypeFromBA(const QByteArray& record)
{
    bool ok = false;
    const int type = byteAt(record, 2, &ok);
    if (!ok)
        qDebug() << "getTypeFromBA / convFailed";
    return type;
}

int handleVrcFile_Thread::getDeceimalPointFromBA(const QByteArray& record)
{
    bool ok = false;
    const int places = byteAt(record, 4, &ok);
    if (!ok)
        qDebug() << "getDeceimalPointFromBA / convFailed";
    return places;
}

QString handleVrcFile_Thread::getValueFromBA(const QByteArray& record)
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
    switch (getTypeFromBA(record)) {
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
        QByteArray text = record.mid(6, 15);
        const qsizetype end = text.indexOf('\0');
        return QString::fromLatin1(end < 0 ? text : text.left(end));
    }
    case 6:
    case 7:
        if (!readBytes(6, 1, raw))
            return noValue;
        return QString::number(raw);
    default:
        return noValue;
    }
    return withDecimalPlaces(number, getDeceimalPointFromBA(record));
}
