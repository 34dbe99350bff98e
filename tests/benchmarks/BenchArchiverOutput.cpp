// Prints what archivers that say much cost the manager: ten crafted packages (20 000 links each
// whose targets climb out of the folder, so that the archiver writes a warning of about 4 KB per
// member, some 80 MB a package) are listed through the manager until it is idle; the figures are
// the peak resident growth over the listing and the longest stall of the event loop meanwhile
// (the stall meter's 2 ms timer). An empty stick is listed first, so that the window's first
// start costs nothing here. "--packages N" and "--links N" change the counts.
#include "drives/usbDriveInfoStruct.h"
#include "manager/usbManagerWidget.h"
#include "platform/tempTools.h"
#include "workers/fileWorkerThread.h"

#include "benchmarks/benchmarkMain.h"
#include "support/managerTesting.h"
#include "support/processCensus.h"
#include "support/quorixArchiveFixture.h"
#include "support/stallMeter.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using quorixArchiveFixture::tarKind;
using quorixArchiveFixture::tarMember;

namespace {
bool makeCraftedPackage(const QString& path, int links)
{
    QList<tarMember> members;
    for (int i = 0; i < links; ++i)
        members << tarMember(QStringLiteral("l%1").arg(i, 5, 10, QLatin1Char('0')), QByteArray(),
                             tarKind::SymbolicLink,
                             QStringLiteral("../").repeated(1300) + QString::number(i));
    return quorixArchiveFixture::makePackage(path, members, QStringLiteral("1_0.htm"));
}

// Opens a manager over the stick and waits until it is idle; false past the time.
bool listUntilIdle(const QString& root, int timeoutMs)
{
    const std::unique_ptr<usbManagerWidget> manager = managerTesting::open(root);
    const QDeadlineTimer deadline(timeoutMs);
    while (!managerTesting::idle(manager.get()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return managerTesting::idle(manager.get());
}
} // namespace

int measure(int argc, char** argv)
{
    const int packages = qMax(1, benchmarkMain::option(argc, argv, "--packages", 10));
    const int links = qMax(1, benchmarkMain::option(argc, argv, "--links", 20000));
    QTemporaryDir work;
    const QString empty = work.filePath(QStringLiteral("EMPTY/"));
    const QString stick = work.filePath(QStringLiteral("STICK/"));
    tillvaneTempPath = work.filePath(QStringLiteral("TillvaneTemp/"));
    if (quorixArchiveFixture::archiver().isEmpty() || !QDir().mkpath(empty) ||
        !makeCraftedPackage(stick + QStringLiteral("UPD_0.quf"), links) ||
        !tempTools::prepare(tillvaneTempPath)) {
        fprintf(stderr, "cannot lay out the sticks (is 7-Zip installed?)\n");
        return 1;
    }
    for (int i = 1; i < packages; ++i)
        QFile::copy(stick + QStringLiteral("UPD_0.quf"), stick + QStringLiteral("UPD_%1.quf").arg(i));
    const qint64 packageBytes = QFileInfo(stick + QStringLiteral("UPD_0.quf")).size();

    if (!listUntilIdle(empty, 60000)) {
        fprintf(stderr, "the empty stick's listing did not end\n");
        return 1;
    }
    processCensus::resetPeakResident();
    const qint64 before = processCensus::peakResidentBytes();
    stallMeter stalls;
    stalls.start();
    QElapsedTimer clock;
    clock.start();
    const bool ended = listUntilIdle(stick, 600000);
    const qint64 elapsed = clock.elapsed();
    const double longestStall = stalls.stop();
    const qint64 growth = processCensus::peakResidentBytes() - before;
    waitForWorkers(60000);
    if (!ended) {
        fprintf(stderr, "the listing did not end\n");
        return 1;
    }
    printf("%d crafted packages of %.2f MB, %d links each with a warning per member\n", packages,
           packageBytes / 1048576.0, links);
    printf("  listed in                  %8lld ms\n", static_cast<long long>(elapsed));
    printf("  peak resident growth       %8.1f MB\n", growth / 1048576.0);
    printf("  longest event-loop stall   %8.1f ms\n", longestStall);
    return 0;
}

TILLVANE_BENCHMARK_MAIN(QApplication, measure)
