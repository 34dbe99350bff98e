/*
 * Drives archive-unpacking chains for tests and records one outcome for each chain read through to
 * a callback. startExport and startPackage give archiveChains a path and a slot to call back. The
 * export slot reads the configuration record at once. The package slot first starts an inner
 * unpack of the ".quf" and reads the package record only in that second step's callback. Each
 * callback builds an outcome with begin, which takes the listing and step from the chain its
 * command still names, and then finish, which may empty the folder before appending to outcomes.
 */
#include "support/quorixChainDriver.h"

#include "manager/archives/quorixArchive.h"
#include "platform/nativeFileSystem.h"

#include <QDeadlineTimer>
#include <QTest>

quorixChainDriver::quorixChainDriver(archiveChains* c, QObject* parent) : QObject(parent), chains(c)
{
    // Appends every chain archiveChains reports as ended, apart from outcomes, so a test can
    // compare the chains that ended with the outcomes recorded.
    connect(chains, &archiveChains::chainEnded, this, [this](const archiveChain& chain) { ended << chain; });
}

QString quorixChainDriver::startExport(const QString& archivePath)
{
    return chains->startUnpack(archivePath, quorixArchive::ArchiveKind::Export, this,
                               &quorixChainDriver::getDataFromExtractedQcf);
}

QString quorixChainDriver::startPackage(const QString& archivePath)
{
    return chains->startUnpack(archivePath, quorixArchive::ArchiveKind::Package, this,
                               &quorixChainDriver::extractQufStep2);
}

bool quorixChainDriver::waitForAll(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // QTest::qWait runs the event loop every 5 ms so the unpack callbacks can fire; the result is
    // judged on the count after the loop, so a chain that ends right at the deadline still counts.
    while (chains->count() > 0 && !deadline.hasExpired())
        QTest::qWait(5);
    return chains->count() == 0;
}

quorixChainDriver::outcome quorixChainDriver::begin(int exitCode, const QString& command) const
{
    outcome result;
    result.exitCode = exitCode;
    result.command = command;
    // For a command archiveChains no longer knows, only exitCode and command are set; path,
    // folder, step and names keep their defaults.
    if (const archiveChain* chain = chains->chainOf(command)) {
        result.archivePath = chain->archivePath;
        result.extractionFolder = chain->extractionFolder;
        result.step = chain->step;
        for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(chain->extractionFolder))
            result.unpackedNames << e.name;
        // Sorted so that a test's comparison does not depend on the order the folder listing
        // gives.
        result.unpackedNames.sort();
    }
    return result;
}

void quorixChainDriver::finish(outcome result)
{
    // Only a sound outcome has its folder emptied; a failed read keeps what the archiver left.
    if (emptyFolders && result.sound)
        result.folderEmptied = chains->emptyExtractionFolder(result.command);
    outcomes << result;
}

void quorixChainDriver::getDataFromExtractedQcf(int exitCode, QString CMD)
{
    outcome result = begin(exitCode, CMD);
    // As the manager: a command without ".qcf" in lower case gives no row.
    if (exitCode == 0 && CMD.contains(QLatin1String(".qcf"))) {
        result.exportRecord = quorixArchive::exportRecord(result.archivePath);
        result.sound =
            quorixArchive::getQuorixConfigurationInfo(result.exportRecord, result.extractionFolder);
    }
    finish(result);
}

void quorixChainDriver::extractQufStep2(int exitCode, QString CMD)
{
    // When the first step succeeded and the inner unpack started (a non-empty result), nothing is
    // recorded yet; the second step's callback records the outcome. A non-zero exit, a missing
    // ".quf" or a refused inner unpack ends the chain here with an unsound outcome.
    if (exitCode == 0 && CMD.contains(QLatin1String(".quf")) &&
        !chains->startInnerUnpack(CMD, this, &quorixChainDriver::getDataFromExtractedQuf).isEmpty())
        return;
    finish(begin(exitCode, CMD));
}

void quorixChainDriver::getDataFromExtractedQuf(int exitCode, QString CMD)
{
    outcome result = begin(exitCode, CMD);
    // Any zero exit counts as sound, whatever packageVersionText found in the folder.
    if (exitCode == 0) {
        result.packageRecord = quorixArchive::packageRecord(
            result.archivePath, quorixArchive::packageVersionText(result.extractionFolder));
        result.sound = true;
    }
    finish(result);
}
