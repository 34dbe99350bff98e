// Feeds any bytes, as a file on disk, to both Solvik readers: the update reader and the
// configuration reader (descrambled and as stored). Any crash, out-of-bounds read or undefined
// behaviour is a finding; so is a record accepted with fields out of their ranges.
#include "app/globals.h"
#include "app/startUp.h"
#include "workers/handleVrcFile_Thread.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QCoreApplication* application = nullptr;
QTemporaryDir* folder = nullptr;
handleVrcFile_Thread* reader = nullptr;
QString filePath;
updateFileInfoStruct lastUpdate;
int updatesSeen = 0;

void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qInstallMessageHandler(silent);
    initTillvaneResources();
    application = new QCoreApplication(*argc, *argv);
    currentLanguage = QStringLiteral("UK");
    // A memory file system keeps each run's file write cheap.
    folder = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                 ? new QTemporaryDir(QStringLiteral("/dev/shm/FuzzVrcReader-XXXXXX"))
                 : new QTemporaryDir;
    filePath = folder->filePath(QStringLiteral("input.vrc"));
    // Never started: the event loop that would fire its start timer never runs.
    reader = new handleVrcFile_Thread(handleVrcFile_Thread::Mode_ListUpdate, filePath);
    QObject::connect(
        reader, &handleVrcFile_Thread::vrcUpdateInfo, reader,
        [](const updateFileInfoStruct& info, bool) {
            lastUpdate = info;
            ++updatesSeen;
        },
        Qt::DirectConnection);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    const int before = updatesSeen;
    const bool isUpdate = reader->getVersionInfoFromVrc(filePath);
    check(isUpdate == (updatesSeen == before + 1));
    if (isUpdate) {
        check(lastUpdate.periphIndex >= 0 && lastUpdate.periphIndex < 20);
        check(lastUpdate.periphCode.size() == 3);
        check(lastUpdate.versionIndex >= 0 && lastUpdate.versionIndex < 100);
        check(lastUpdate.versionSubIndex >= 0 && lastUpdate.versionSubIndex < 256);
        check(lastUpdate.fullVersionName.startsWith(QLatin1Char('V')));
    }

    // Parameter records as the parameter area would cut them, and shorter ones.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray record = bytes.left(22);
    reader->getIdFromBA(record);
    reader->getValueFromBA(record);

    for (const bool descramble : {true, false}) {
        configurationFileInfoStruct info;
        info.deviceType = QStringLiteral("Solvik");
        if (reader->getConfigurationInfo(info, filePath, descramble)) {
            check(size > 66);
            check(info.exportDate.isValid());
            check(info.serialNumber.startsWith(QLatin1String("800")));
            check(info.deviceType.startsWith(QLatin1String("Solvik")));
        }
    }
    return 0;
}
