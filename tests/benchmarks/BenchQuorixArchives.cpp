// Prints the time to unpack and read 100 Quorix exports and 100 packages through the archive
// chains (every first layer at once, each package's inner layer from its first step's slot)
// against the same archiver runs started from a shell script the same way, as a ratio (goal: at
// most 1.2). A second ratio is against the unpacking runs alone, without the listing that each
// chain's step makes first. "--count N" takes N of each kind.
#include "app/globals.h"
#include "app/startUp.h"
#include "manager/archiveChains.h"
#include "platform/tempTools.h"

#include "support/quorixArchiveFixture.h"
#include "support/quorixChainDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// One run of the chains over every archive; the milliseconds, -1 when a chain failed.
qint64 runChains(const QString& temp, const QStringList& archives)
{
    archiveChains chains;
    chains.setTempPath(temp);
    quorixChainDriver driver(&chains);
    QElapsedTimer timer;
    timer.start();
    for (const QString& archive : archives) {
        if (archive.endsWith(QLatin1String(".qcf")))
            driver.startExport(archive);
        else
            driver.startPackage(archive);
    }
    if (!driver.waitForAll(600000))
        return -1;
    const qint64 elapsed = timer.elapsed();
    int sound = 0;
    for (const quorixChainDriver::outcome& o : std::as_const(driver.outcomes))
        sound += o.sound && o.folderEmptied;
    return sound == archives.size() ? elapsed : -1;
}
} // namespace

int main(int argc, char** argv)
{
    initTillvaneResources();
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QCoreApplication app(argc, argv);
    currentLanguage = QStringLiteral("UK");
    int count = 100;
    if (argc == 3 && QByteArray(argv[1]) == "--count")
        count = QByteArray(argv[2]).toInt();
    if (quorixArchiveFixture::archiver().isEmpty()) {
        fprintf(stderr, "no 7-Zip archiver installed\n");
        return 1;
    }

    QTemporaryDir work;
    const QString stick = work.filePath(QStringLiteral("STICK/"));
    const QString temp = work.filePath(QStringLiteral("TillvaneTemp/"));
    const QStringList archives = quorixArchiveFixture::fillStick(stick, count, count);
    if (archives.size() != 2 * count || !tempTools::prepare(temp)) {
        fprintf(stderr, "cannot lay out the stick or the temporary folder\n");
        return 1;
    }
    const QString launcher = temp + tempTools::archiverName();

    // Alternating rounds; the best of each, so that a burst of load elsewhere weighs less.
    qint64 chains = -1, sameRuns = -1, unpackOnly = -1;
    const auto best = [](qint64& kept, qint64 value) {
        if (value >= 0 && (kept < 0 || value < kept))
            kept = value;
    };
    for (int round = 0; round < 3; ++round) {
        best(chains, runChains(temp, archives));
        best(sameRuns, quorixArchiveFixture::runFromShell(launcher, temp, archives, true));
        best(unpackOnly, quorixArchiveFixture::runFromShell(launcher, temp, archives, false));
    }
    if (chains < 0 || sameRuns <= 0 || unpackOnly <= 0) {
        fprintf(stderr, "a run failed (chains %lld, script %lld, %lld)\n", static_cast<long long>(chains),
                static_cast<long long>(sameRuns), static_cast<long long>(unpackOnly));
        return 1;
    }
    printf("Quorix archives, %d exports + %d packages, best of 3\n", count, count);
    printf("  archive chains (list, then unpack)  %7lld ms\n", static_cast<long long>(chains));
    printf("  shell script, the same runs         %7lld ms   ratio %.2f (goal <= 1.2)\n",
           static_cast<long long>(sameRuns), double(chains) / double(sameRuns));
    printf("  shell script, unpacking runs only   %7lld ms   ratio %.2f\n",
           static_cast<long long>(unpackOnly), double(chains) / double(unpackOnly));
    return 0;
}
