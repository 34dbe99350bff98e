// Prints the time to list 100 Quorix exports and 100 packages through the manager (its window
// built over a stick folder, every first layer at once, each package's inner layer from its first
// step's slot, until the 200th row) against the same archiver runs started from a shell script
// the same way (every first layer at once, then every inner layer), as a ratio of medians (goal:
// at most 1.2). A second script lists each archive before unpacking it, as the chains once did.
// "--count N" takes N of each kind, "--rounds R" runs R alternating rounds (default 5).
#include "app/globals.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/archives/archiveChains.h"
#include "manager/usbManagerWidget.h"
#include "platform/tempTools.h"
#include "workers/fileWorkerThread.h"

#include "benchmarks/benchmarkMain.h"
#include "support/benchmarkFigures.h"
#include "support/quorixArchiveFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using benchmarkFigures::median;

namespace {
// One manager over the stick until every archive has its row; the milliseconds, -1 on failure.
qint64 listThroughManager(const QString& stick, int archives)
{
    selectedUsbDrivePath = stick;
    QElapsedTimer clock;
    clock.start();
    auto* manager = new usbManagerWidget(nullptr);
    const auto* chains = manager->findChild<archiveChains*>(QStringLiteral("quorixChains"));
    const auto rows = [manager] {
        return manager->recordCount(usbManagerWidget::ConfigurationTab) +
               manager->recordCount(usbManagerWidget::UpdateTab);
    };
    while ((rows() < archives || chains->count() > 0) && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 elapsed = clock.elapsed();
    const bool complete = rows() == archives;
    delete manager;
    waitForWorkers(60000);
    return complete ? elapsed : -1;
}

} // namespace

int measure(int argc, char** argv)
{
    const int count = benchmarkMain::option(argc, argv, "--count", 100);
    const int rounds = qMax(1, benchmarkMain::option(argc, argv, "--rounds", 5));
    if (quorixArchiveFixture::archiver().isEmpty()) {
        fprintf(stderr, "no 7-Zip archiver installed\n");
        return 1;
    }

    QTemporaryDir work;
    const QString stick = work.filePath(QStringLiteral("STICK/"));
    tillvaneTempPath = work.filePath(QStringLiteral("TillvaneTemp/"));
    const QStringList archives = quorixArchiveFixture::fillStick(stick, count, count);
    if (archives.size() != 2 * count || !tempTools::prepare(tillvaneTempPath)) {
        fprintf(stderr, "cannot lay out the stick or the temporary folder\n");
        return 1;
    }
    const QString launcher = tillvaneTempPath + tempTools::archiverName();

    // Alternating rounds, so that load elsewhere on the machine weighs on all alike.
    QList<qint64> manager, unpackOnly, withListing;
    for (int round = 0; round < rounds; ++round) {
        manager << listThroughManager(stick, archives.size());
        unpackOnly << quorixArchiveFixture::runFromShell(launcher, tillvaneTempPath, archives, false);
        withListing << quorixArchiveFixture::runFromShell(launcher, tillvaneTempPath, archives, true);
    }
    if (*std::min_element(manager.cbegin(), manager.cend()) < 0 ||
        *std::min_element(unpackOnly.cbegin(), unpackOnly.cend()) <= 0 ||
        *std::min_element(withListing.cbegin(), withListing.cend()) <= 0) {
        fprintf(stderr, "a run failed\n");
        return 1;
    }
    const qint64 m = median(manager), u = median(unpackOnly), l = median(withListing);
    printf("Quorix archives, %d exports + %d packages, medians of %d rounds\n", count, count, rounds);
    printf("  listed through the manager           %7lld ms\n", static_cast<long long>(m));
    printf("  shell script, the same unpacking runs %6lld ms   ratio %.2f (goal <= 1.2)\n",
           static_cast<long long>(u), double(m) / double(u));
    printf("  shell script, each listed first     %7lld ms   ratio %.2f\n", static_cast<long long>(l),
           double(m) / double(l));
    return 0;
}

TILLVANE_BENCHMARK_MAIN(QApplication, measure)
