// Prints the throughput of adding 100 MB to a stick folder through the manager (one update
// package of 50 MB and 50 job collections of 1 MB, through addSelectedFiles and the copy queue,
// up to the last row and the queue empty, the package's unpacking included) against cp of the same
// files into the same kind of folder, in one run: the ratio of the throughputs (goal: at least
// 0.9), against cp alone and against cp followed by sync of the copies (the manager's copies
// reach the medium before they take their name). Also the longest gap of a 2 ms timer on the GUI
// thread while the queue runs (the event loop's worst stall). The median of a few rounds counts,
// the order turning from round to round. Debug output is dropped so that the terminal does not
// set the pace.
#include "app/globals.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/usbManagerWidget.h"

#include "benchmarks/benchmarkMain.h"
#include "support/benchmarkFigures.h"
#include "support/quorixArchiveFixture.h"
#include "support/stallMeter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using benchmarkFigures::median;

namespace {
constexpr int rounds = 5;
constexpr int jobCollections = 50;

QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    return tool.waitForFinished(600000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Seconds for cp of the files into a new folder, and with the copies synced.
bool cpRound(const QString& media, const QStringList& sources, double& cpSeconds, double& syncedSeconds)
{
    QTemporaryDir target(media + QStringLiteral("/cp-XXXXXX"));
    QElapsedTimer clock;
    clock.start();
    if (!runTool(QStringLiteral("cp"), sources + QStringList{target.path() + QLatin1Char('/')}))
        return false;
    cpSeconds = clock.nsecsElapsed() / 1e9;
    QStringList copies;
    for (const QString& source : sources)
        copies << target.path() + QLatin1Char('/') + QFileInfo(source).fileName();
    if (!runTool(QStringLiteral("sync"), copies))
        return false;
    syncedSeconds = clock.nsecsElapsed() / 1e9;
    return true;
}

// Seconds from addSelectedFiles to the last row with the queue empty; the stall in stallMs.
bool managerRound(const QString& media, const QStringList& sources, double& seconds, double& stallMs)
{
    QTemporaryDir stick(media + QStringLiteral("/STICK-XXXXXX"));
    selectedUsbDrivePath = stick.path() + QLatin1Char('/');
    usbManagerWidget manager;
    manager.show();
    // The empty stick's listing and first checks are done before the clock starts.
    QEventLoop settle;
    QTimer::singleShot(1500, &settle, &QEventLoop::quit);
    settle.exec();

    QEventLoop loop;
    QObject::connect(&manager, &usbManagerWidget::stickWritesFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    stallMeter stalls;
    QElapsedTimer clock;
    clock.start();
    stalls.start();
    manager.addSelectedFiles(sources);
    if (manager.stickWritesPending())
        loop.exec();
    // The last rows may still wait for their slice.
    const auto rows = [&manager] {
        return manager.recordCount(usbManagerWidget::UpdateTab) +
               manager.recordCount(usbManagerWidget::QmfTab);
    };
    while (rows() < sources.size() && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    seconds = clock.nsecsElapsed() / 1e9;
    stallMs = stalls.stop();
    const bool complete = rows() == sources.size();
    if (!complete)
        std::fprintf(stderr, "rows missing: %d packages, %d job collections\n",
                     manager.recordCount(usbManagerWidget::UpdateTab),
                     manager.recordCount(usbManagerWidget::QmfTab));
    return complete;
}
} // namespace

int measure(int argc, char** argv)
{
    if (quorixArchiveFixture::archiver().isEmpty()) {
        std::fprintf(stderr, "no 7-Zip archiver installed\n");
        return 1;
    }
    QTemporaryDir pc;
    QTemporaryDir media;
    QStringList sources{pc.filePath(QStringLiteral("FIRMWARE.quf"))};
    if (!pc.isValid() || !media.isValid() ||
        !quorixArchiveFixture::makePackage(sources.first(), {{"fw.bin", randomBytes(qint64(50) << 20, 1)}},
                                           QStringLiteral("3_1_4.htm"))) {
        std::fprintf(stderr, "cannot make the files to add\n");
        return 1;
    }
    for (int i = 0; i < jobCollections; ++i) {
        const QString path =
            pc.filePath(QStringLiteral("filesCollection_80%1_01012024_1200.qmf").arg(10000 + i));
        if (!writeFile(path, randomBytes(1 << 20, quint32(100 + i))))
            return 1;
        sources << path;
    }
    // For finding where the time goes: one kind only.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only == QLatin1String("--package-only"))
        sources = sources.mid(0, 1);
    else if (only == QLatin1String("--jobs-only"))
        sources = sources.mid(1);
    qint64 bytes = 0;
    for (const QString& source : std::as_const(sources))
        bytes += QFileInfo(source).size();

    std::vector<double> cpSeconds, syncedSeconds, managerSeconds, stalls;
    for (int round = 0; round < rounds; ++round) {
        double cp = 0, synced = 0, ours = 0, stall = 0;
        const bool cpFirst = round % 2 == 0;
        if (cpFirst && !cpRound(media.path(), sources, cp, synced))
            return 1;
        if (!managerRound(media.path(), sources, ours, stall))
            return 1;
        if (!cpFirst && !cpRound(media.path(), sources, cp, synced))
            return 1;
        cpSeconds.push_back(cp);
        syncedSeconds.push_back(synced);
        managerSeconds.push_back(ours);
        stalls.push_back(stall);
    }

    const double megabytes = bytes / 1e6;
    const double cpRate = megabytes / median(cpSeconds);
    const double syncedRate = megabytes / median(syncedSeconds);
    const double ourRate = megabytes / median(managerSeconds);
    std::printf("adding %.1f MB (1 package of 50 MB, %d job collections of 1 MB), median of %d rounds\n",
                megabytes, jobCollections, rounds);
    std::printf("  cp                      %7.3f s  %8.1f MB/s\n", median(cpSeconds), cpRate);
    std::printf("  cp + sync               %7.3f s  %8.1f MB/s\n", median(syncedSeconds), syncedRate);
    std::printf("  manager (to last row)   %7.3f s  %8.1f MB/s\n", median(managerSeconds), ourRate);
    std::printf("  ratio to cp             %7.2f   (goal >= 0.9)\n", ourRate / cpRate);
    std::printf("  ratio to cp + sync      %7.2f   (goal >= 0.9)\n", ourRate / syncedRate);
    std::printf("  GUI thread longest stall while the queue runs: median %.1f ms, worst %.1f ms\n",
                median(stalls), *std::max_element(stalls.begin(), stalls.end()));
    return 0;
}

TILLVANE_BENCHMARK_MAIN(QApplication, measure)
