// Prints the time to build the drive selection screen and the stall of its one-second poll, for a
// media root holding many stick folders (5000 unless a count is given).
#include "benchmarks/benchmarkMain.h"
#include "drives/usbDriveSelectWidget.h"
#include "platform/volumeService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// nsecsElapsed keeps the fractions of a millisecond that elapsed() would drop.
double elapsedMs(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// The samples are taken by copy, so sorting leaves the caller's vector in its order. The median is
// the upper middle for even counts: for 20 runs it is index 10, the eleventh smallest. Each caller
// passes at least three samples.
void printSpread(const char* what, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    printf("  %-34s median %8.2f ms, max %8.2f ms (%zu runs)\n", what, samples[samples.size() / 2],
           samples.back(), samples.size());
}
} // namespace

int measure(int argc, char** argv)
{
    // A first argument that is not a number gives 0, so no folders are made.
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    QTemporaryDir media;
    QDir root(media.path());
    for (int i = 0; i < count; ++i)
        root.mkdir(QStringLiteral("STICK%1").arg(i, 5, 10, QLatin1Char('0')));
    qputenv("TILLVANE_MEDIA_ROOTS", QFile::encodeName(media.path()));

    printf("drive selection, a media root of %d folders\n", count);
    std::vector<double> builds;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        // The time is taken before the loop body ends, so the screen's destruction is not counted.
        usbDriveSelectWidget screen;
        builds.push_back(elapsedMs(timer));
    }
    printSpread("screen built in", builds);

    usbDriveSelectWidget screen;
    std::vector<double> lists;
    std::vector<double> polls;
    // No folder changes between these runs, so each poll measures the case where nothing changed.
    for (int run = 0; run < 20; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QStringList roots = volumeService::instance().driveRoots();
        lists.push_back(elapsedMs(timer));
        timer.restart();
        screen.getDriveListUpdate();
        polls.push_back(elapsedMs(timer));
    }
    printSpread("drive roots listed in", lists);
    printSpread("poll without a change stalls", polls);

    std::vector<double> rebuilds;
    for (int run = 0; run < 3; ++run) {
        // One new folder before each poll, so every timed poll here sees a change.
        root.mkdir(QStringLiteral("ADDED%1").arg(run));
        QElapsedTimer timer;
        timer.start();
        screen.getDriveListUpdate();
        rebuilds.push_back(elapsedMs(timer));
    }
    printSpread("poll after a stick came stalls", rebuilds);
    printf("  cards on the screen                %d\n", int(screen.cards().size()));
    return 0;
}

TILLVANE_BENCHMARK_MAIN(QApplication, measure)
