// Prints how long the Solvik worker's two list modes take over a folder of 1000 update files and a
// folder of 1000 configuration files, beside the time to merely list and read the same files, and
// the ratio of the two; then the time and peak memory of reading the largest file the reader
// accepts, and of refusing a 4 GiB sparse file. Debug output is dropped so that the terminal does
// not set the pace.
#include "workers/fileInfoMetaTypes.h"
#include "workers/handleVrcFile_Thread.h"
#include "workers/vrcFileReader.h"

#include "benchmarks/benchmarkMain.h"
#include "support/benchmarkFigures.h"
#include "support/vrcFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using benchmarkFigures::median;

namespace {
constexpr int fileCount = 1000;
constexpr int rounds = 5;

// From the start of the worker's thread until the last record has reached this (the GUI) thread.
double timeListing(int mode, const QString& folder, int expected)
{
    auto* worker = new handleVrcFile_Thread(mode, folder);
    QElapsedTimer clock;
    int received = 0;
    QObject::connect(
        worker, &QThread::started, worker, [&clock] { clock.start(); }, Qt::DirectConnection);
    QObject::connect(worker, &handleVrcFile_Thread::vrcUpdateInfo, qApp, [&received] { ++received; });
    QObject::connect(worker, &handleVrcFile_Thread::vrcConfigurationInfo, qApp, [&received] { ++received; });
    QSignalSpy destroyed(worker, &QObject::destroyed);
    destroyed.wait(60000);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (received != expected)
        std::fprintf(stderr, "expected %d records, got %d\n", expected, received);
    return ms;
}

double timeReading(const QString& folder)
{
    QElapsedTimer clock;
    clock.start();
    qint64 total = 0;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.vrc")}, QDir::Files, QDir::Unsorted);
    for (const QString& name : names) {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            total += file.readAll().size();
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    if (total == 0)
        std::fprintf(stderr, "nothing read\n");
    return ms;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

// How long one reading of the file takes (median) and how far it raises the peak memory above
// what the process held before, the peak being reset first.
void reportOneFile(const char* what, const QString& path, bool expected)
{
    handleVrcFile_Thread reader(handleVrcFile_Thread::Mode_Add, path);
    std::vector<double> times;
    double peakMiB = 0;
    bool result = !expected;
    for (int i = 0; i < rounds; ++i) {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        reset.close();
        const qint64 held = statusKiB("VmRSS");
        QElapsedTimer clock;
        clock.start();
        result = reader.getVersionInfoFromVrc(path);
        times.push_back(clock.nsecsElapsed() / 1e6);
        peakMiB = std::max(peakMiB, (statusKiB("VmHWM") - held) / 1024.0);
    }
    if (result != expected)
        std::fprintf(stderr, "%s: read as %s\n", what, result ? "an update" : "no update");
    std::printf("%-34s %10.1f MiB: %8.2f ms, peak memory +%6.1f MiB\n", what,
                QFileInfo(path).size() / (1024.0 * 1024.0), median(times), peakMiB);
}

void report(const char* what, qint64 bytes, int mode, const QString& folder)
{
    timeReading(folder);
    std::vector<double> listing;
    std::vector<double> reading;
    for (int i = 0; i < rounds; ++i) {
        listing.push_back(timeListing(mode, folder, fileCount));
        reading.push_back(timeReading(folder));
    }
    const double list = median(listing);
    const double read = median(reading);
    std::printf("%-34s %5d files, %8.1f KiB: list mode %8.2f ms, plain read %7.2f ms, ratio %5.1f\n", what,
                fileCount, bytes / 1024.0, list, read, list / read);
}
} // namespace

int measure(int, char**)
{
    registerFileInfoMetaTypes();

    QTemporaryDir stick;

    std::printf("median of %d rounds, peak memory above what the process held before\n", rounds);
    const QString largest = stick.filePath(QStringLiteral("largest.vrc"));
    {
        vrcFixture::updateFields fields;
        fields.size = int(vrcFileReader::maximumFileSize);
        QFile file(largest);
        if (!file.open(QIODevice::WriteOnly) || file.write(vrcFixture::updateFile(fields)) != fields.size)
            return 1;
    }
    reportOneFile("largest update file accepted", largest, true);
    QFile::remove(largest);
    const QString huge = stick.filePath(QStringLiteral("huge.vrc"));
    {
        QFile file(huge);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(4) << 30))
            return 1;
    }
    reportOneFile("4 GiB sparse file refused", huge, false);
    QFile::remove(huge);

    const QString updates = stick.filePath(QStringLiteral("sprayer/version"));
    const QString configurations = stick.filePath(QStringLiteral("sprayer/"));
    QDir().mkpath(updates);

    // Update files of 16 KiB, configurations with 150 parameter records (about 3.4 KiB).
    qint64 updateBytes = 0;
    qint64 configurationBytes = 0;
    vrcFixture::updateFields update;
    update.size = 16 * 1024;
    vrcFixture::configurationFields configuration;
    for (int r = 0; r < 150; ++r)
        configuration.records << vrcFixture::parameterRecord(r == 149 ? 50 : r + 100, 3, 2, r * 13);
    for (int i = 0; i < fileCount; ++i) {
        update.periphIndex = i % 20;
        update.versionValue = 1000 + i;
        const QByteArray updateFile = vrcFixture::updateFile(update);
        configuration.serialValue = i;
        const QByteArray configurationFile = vrcFixture::configurationFile(configuration);
        QFile u(updates + QStringLiteral("/update%1.vrc").arg(i));
        QFile c(configurations + QStringLiteral("configuration%1.vrc").arg(i));
        if (!u.open(QIODevice::WriteOnly) || !c.open(QIODevice::WriteOnly))
            return 1;
        updateBytes += u.write(updateFile);
        configurationBytes += c.write(configurationFile);
    }

    std::printf("median of %d rounds, warm page cache\n", rounds);
    report("Mode_ListUpdate (update files)", updateBytes, handleVrcFile_Thread::Mode_ListUpdate, updates);
    report("Mode_ListConfiguration (configs)", configurationBytes,
           handleVrcFile_Thread::Mode_ListConfiguration, configurations);
    return 0;
}

TILLVANE_BENCHMARK_MAIN(QCoreApplication, measure)
