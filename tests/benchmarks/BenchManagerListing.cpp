// The manager's listing with its window shown: for sticks of many Solvik configurations, Solvik
// update files and job collections, the time the constructor takes, the time to the last listed
// row, the window's first paint, and the longest stall of the event loop after it while the rows
// arrive (a 1 ms timer that cannot fire shows how long a click would wait), then the peak memory.
//
//   BenchManagerListing                    the standard sticks (500 + 500 + 500, 1000 + 1000
//                                          Solvik files, 10 000 and 20 000 job collections)
//   BenchManagerListing <conf> <upd> <qmf> one stick of that many files of each kind
//   BenchManagerListing --fill <folder>    lays out a small stick of every kind there and exits
#include "app/globals.h"
#include "app/startUp.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/usbManagerWidget.h"

#include "benchmarks/benchmarkMain.h"
#include "support/paintCounter.h"
#include "support/stickFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {
struct scenario
{
    int configurations;
    int updates;
    int jobCollections;
};

bool fillSample(const QString& root)
{
    stickFixture stick(root);
    return stick.fillMany(4, 4, 4) && stick.addShapeSet(QStringLiteral("shape/FIELD_NORTH.shp")) &&
           stick.addShapeSet(QStringLiteral("localizedSpraying/WEEDS_2024.shp")) &&
           stick.addFile(QStringLiteral("CONTROLLER.LIC"), "l") &&
           stick.addFile(QStringLiteral("OPTIONS.LIC"), "l");
}

int listedRows(const usbManagerWidget& manager)
{
    return manager.recordCount(usbManagerWidget::ConfigurationTab) +
           manager.recordCount(usbManagerWidget::UpdateTab) + manager.recordCount(usbManagerWidget::QmfTab);
}

bool run(const scenario& s)
{
    QTemporaryDir media;
    const QString root = media.path() + QStringLiteral("/STICK/");
    if (!stickFixture(root).fillMany(s.configurations, s.updates, s.jobCollections)) {
        printf("cannot lay out the stick in %s\n", qPrintable(root));
        return false;
    }
    selectedUsbDrivePath = root;
    const int expected = s.configurations + s.updates + s.jobCollections;

    QElapsedTimer clock;
    clock.start();
    auto* manager = new usbManagerWidget(nullptr);
    const qint64 built = clock.elapsed();
    manager->show();

    // The window's first paint, then the longest gap between two ticks of a 1 ms timer.
    paintCounter painted(manager);
    const qint64 shown = clock.elapsed();
    while (painted.paints == 0 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 firstPaint = clock.elapsed() - shown;
    qint64 lastTick = clock.elapsed();
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    ticker.start();
    while (listedRows(*manager) < expected && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 listed = clock.elapsed();
    ticker.stop();
    longestStall = std::max(longestStall, listed - lastTick);

    printf("%d configurations + %d update files + %d job collections, window shown\n", s.configurations,
           s.updates, s.jobCollections);
    printf("  constructor returned after      %7lld ms\n", static_cast<long long>(built));
    printf("  last row listed after           %7lld ms (%d rows)\n", static_cast<long long>(listed),
           listedRows(*manager));
    printf("  first paint after showing       %7lld ms\n", static_cast<long long>(firstPaint));
    printf("  longest event-loop stall after  %7lld ms\n", static_cast<long long>(longestStall));
    fflush(stdout);
    delete manager;
    waitForWorkers(60000);
    return true;
}
} // namespace

int measure(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--fill")
        return fillSample(QString::fromLocal8Bit(argv[2])) ? 0 : 1;

    QList<scenario> scenarios{{500, 500, 500}, {1000, 1000, 0}, {0, 0, 10000}, {0, 0, 20000}};
    if (argc == 4)
        scenarios = {{atoi(argv[1]), atoi(argv[2]), atoi(argv[3])}};

    applyApplicationStyleSheet(*qApp);
    applyApplicationFont(*qApp);

    for (const scenario& s : std::as_const(scenarios)) {
        if (!run(s))
            return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    printf("peak resident memory              %7.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}

TILLVANE_BENCHMARK_MAIN(QApplication, measure)
