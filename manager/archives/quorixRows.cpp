/*
 * Lists and reads the stick's Quorix exports and packages by starting unpacking chains and turning
 * each finished step into a row. Listing or adding an archive starts a chain through archiveChains
 * with a step slot. An export's slot (readExport) reads the extracted qcfInfo and adds a
 * configuration row. A package's first slot (unpackInnerLayer) starts the inner tar step, whose
 * slot (readPackage) reads the version and adds an update row. Every chain end, however it came,
 * reaches archiveChainEnded, which hands the queue entry, the archive claim and the end of stick
 * writes back to the host.
 */
#include "manager/archives/quorixRows.h"

#include "app/globals.h"
#include "app/logCategories.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/archives/archiveChains.h"
#include "manager/archives/quorixArchive.h"
#include "manager/rules/stickLayout.h"
#include "manager/rules/stickListingRules.h"
#include "manager/tabs/fileTabs.h"
#include "platform/tempTools.h"
#include "workers/fileHelpers.h"

using quorixArchive::ArchiveKind;

// The same rows with the system's platform services, so the chains' archivers run through the
// system's tool runner.
quorixRows::quorixRows(const fileTabs& tabs, const stickLayout& stick, host& owner, QObject* parent)
    : quorixRows(tabs, stick, owner, platformServices::system(), parent)
{
}

quorixRows::quorixRows(const fileTabs& tabs, const stickLayout& stick, host& owner,
                       const platformServices& services, QObject* parent)
    : QObject(parent), tabModel(tabs), layout(stick), window(owner)
{
    // The tools are made ready at construction as well as before each batch of chains.
    prepareTempTools();
    // The chains are a child of this object and are deleted with it.
    quorixChains = new archiveChains(services, this);
    quorixChains->setObjectName(QStringLiteral("quorixChains"));
    // Connected in the constructor, before any method here can start a chain, so no chain's end is
    // missed.
    connect(quorixChains, &archiveChains::chainEnded, this, &quorixRows::archiveChainEnded);
}

void quorixRows::prepareTempTools()
{
    tempTools::prepare(tillvaneTempPath);
}

bool quorixRows::getQuorixConfigurationInfo(configurationFileInfoStruct& info, const QString& currentPath)
{
    return quorixArchive::getQuorixConfigurationInfo(info, currentPath);
}

QString quorixRows::generateCRC(const QString& filePath)
{
    return quorixArchive::generateCRC(filePath);
}

QString quorixRows::findSuitableName(const QString& path, const QString& extension)
{
    // The extension is given without its dot: "qcf" is passed on as ".qcf".
    return findSuitableFileName(path, {QLatin1Char('.') + extension});
}

void quorixRows::listQcfFile()
{
    qCDebug(lcManager) << " \n usbManagerWidget::listQcfFile()";
    // Sets the shared configuration path as a side effect, e.g. "E:/" plus the layout's
    // configuration folder name.
    configuration_globalPath = selectedUsbDrivePath + layout.configurationDirName;
    const QStringList exports = stickListingRules::listEntries(
        selectedUsbDrivePath, configuration_globalPath, {QStringLiteral("*.qcf")},
        stickListingRules::entryKinds::FilesAndFolders);
    // With no export found, no chain starts and the tools are not prepared again.
    if (exports.isEmpty())
        return;
    prepareTempTools();
    // One chain per export; each chain's slot later finds its chain again by the command text it
    // receives.
    for (const QString& path : exports)
        quorixChains->startUnpack(path, ArchiveKind::Export, this, &quorixRows::getDataFromExtractedQcf);
}

void quorixRows::listQufFile()
{
    qCDebug(lcManager) << " \n usbManagerWidget::listQufFile()";
    rootDirectory_globalPath = selectedUsbDrivePath;
    const QStringList packages = stickListingRules::listEntries(
        selectedUsbDrivePath, rootDirectory_globalPath, {QStringLiteral("*.quf")},
        stickListingRules::entryKinds::FilesAndFolders);
    if (packages.isEmpty())
        return;
    prepareTempTools();
    for (const QString& path : packages)
        quorixChains->startUnpack(path, ArchiveKind::Package, this, &quorixRows::extractQufStep2);
}

// The export is copied onto the stick under a free name, never over a file and never in part,
// then read as a new one.
void quorixRows::addNewQcfFile(const QFileInfo& chosenFile)
{
    const QString source = chosenFile.absoluteFilePath();
    const QString wanted = selectedUsbDrivePath + layout.configurationDirName + chosenFile.fileName();
    // The free name is looked for on the stick too, so on its lane (the rule of findSuitableName).
    window.copyToStick(
        [files = layout.stickFiles, source, wanted](const std::function<bool()>& stopRequested) {
            // The free name is chosen inside the copy, on the stick's lane, so the check and the
            // copy run together there.
            const QString target = findSuitableFileName(wanted, {QStringLiteral(".qcf")});
            if (files.copyAsNew(source, target, stopRequested))
                return target;
            qCDebug(lcManager) << " usbManagerWidget::addNewQcfFile() ERROR >> Cannot copy : " << source
                               << "to" << target;
            // An empty path tells the done callback that nothing was copied.
            return QString();
        },
        [this](const QString& copied) {
            // Only a copied file starts a chain; a failed copy adds no row.
            if (!copied.isEmpty())
                startNewArchive(copied, false);
        });
}

void quorixRows::addNewQufFile(QObject* copyQufThreadId, const QString& usbQufFileNameToAdd)
{
    // The queue entry rides with the chain and is handed back in archiveChainEnded when the chain
    // ends.
    startNewArchive(usbQufFileNameToAdd, true, copyQufThreadId);
}

void quorixRows::startNewArchive(const QString& archivePath, bool isPackage, QObject* queueEntry)
{
    prepareTempTools();
    if (isPackage)
        quorixChains->startUnpack(archivePath, ArchiveKind::Package, this, &quorixRows::extractNewQufStep2,
                                  queueEntry);
    else
        quorixChains->startUnpack(archivePath, ArchiveKind::Export, this,
                                  &quorixRows::getDataFromNewExtractedQcf);
}

// The chain's own paths when the command is one of ours; else the paths the command names.
bool quorixRows::extractedArchive(const QString& command, QString* archivePath,
                                  QString* extractionFolder) const
{
    // A running chain's stored paths are used first; readUnpackCommand is only the fallback for a
    // text no chain owns.
    if (const archiveChain* chain = quorixChains->chainOf(command)) {
        *archivePath = chain->archivePath;
        *extractionFolder = chain->extractionFolder;
        return true;
    }
    return quorixArchive::readUnpackCommand(command, archivePath, extractionFolder);
}

void quorixRows::readExport(int exitCode, const QString& command, bool isNew)
{
    // A failed unpacking adds no row and, for a new file, skips the free-space refresh too.
    if (exitCode != 0)
        return;
    qCDebug(lcManager) << " \n usbManagerWidget::getDataFromExtractedQcf() | CMD :" << command;
    QString archivePath, folder;
    // The ".qcf" match is case-sensitive, so a command text without that exact spelling is not
    // read as an export.
    if (command.contains(QLatin1String(".qcf"), Qt::CaseSensitive) &&
        extractedArchive(command, &archivePath, &folder)) {
        configurationFileInfoStruct info = quorixArchive::exportRecord(archivePath);
        // On a failed check no row is added and the extraction folder is left as it is here.
        if (!getQuorixConfigurationInfo(info, folder)) {
            qCDebug(lcManager) << " \n QUORIX Import File CORRUPTED ...";
        } else if (tabModel.configurationTab.indexOfPath(archivePath) >= 0) {
            // Two chains of one archive (a check and an add that met): one row.
            qCDebug(lcManager) << " already listed :" << archivePath;
        } else if (!window.watchWhileOnStick(archivePath)) {
            qCDebug(lcManager) << " gone from the stick :" << archivePath;
        } else {
            window.addConfigurationRow(info, isNew);
            window.watchStickFile(archivePath);
            window.refreshCaption(fileTabs::ConfigurationTab);
            quorixChains->emptyExtractionFolder(command);
        }
    }
    // For a new file the free space is refreshed after any successful unpacking, even when no row
    // was added.
    if (isNew)
        window.refreshFreeSpace();
}

// The outer gzip left the tar in the extraction folder: it is unpacked there too. A chain that
// starts no inner step ends here, its queue entry with it (archiveChainEnded).
void quorixRows::unpackInnerLayer(int exitCode, const QString& command, bool isNew)
{
    if (exitCode != 0)
        return;
    qCDebug(lcManager) << " \n usbManagerWidget::extractQufStep2() | CMD :" << command;
    // Only a command text holding ".quf" (exact case) leads to the inner step.
    if (!command.contains(QLatin1String(".quf"), Qt::CaseSensitive))
        return;
    // The isNew choice is carried into the inner step by the choice of slot.
    if (isNew)
        quorixChains->startInnerUnpack(command, this, &quorixRows::getDataFromNewExtractedQuf);
    else
        quorixChains->startInnerUnpack(command, this, &quorixRows::getDataFromExtractedQuf);
}

void quorixRows::readPackage(int exitCode, const QString& command, bool isNew)
{
    if (exitCode != 0)
        return;
    qCDebug(lcManager) << " \n usbManagerWidget::getDataFromExtractedQuf() | CMD :" << command;
    QString archivePath, folder;
    if (!extractedArchive(command, &archivePath, &folder))
        return;
    // No chain owns the text, so the package path is rebuilt from the folder: "/tmp/q/upd/" is
    // chopped to "/tmp/q/upd", giving "upd" and then selectedUsbDrivePath + "upd.quf".
    if (!quorixChains->chainOf(command)) {
        // Read back from the text alone: the package is named after its folder.
        const QString name =
            quorixArchive::fileNameOf(folder.chopped(folder.endsWith(QLatin1Char('/')) ? 1 : 0));
        archivePath = selectedUsbDrivePath + name + QLatin1String(".quf");
    }
    const updateFileInfoStruct info =
        quorixArchive::packageRecord(archivePath, quorixArchive::packageVersionText(folder));
    // Duplicates are found by the record's path on the stick, so a second chain of one package
    // adds no second row.
    if (tabModel.updateTab.indexOfPath(info.filePath) >= 0) {
        qCDebug(lcManager) << " already listed :" << info.filePath;
    } else if (!window.watchWhileOnStick(info.filePath)) {
        qCDebug(lcManager) << " gone from the stick :" << info.filePath;
    } else {
        window.addUpdateRow(info, isNew);
        window.watchStickFile(info.filePath);
        window.refreshCaption(fileTabs::UpdateTab);
        if (isNew)
            window.highlightNewFiles(fileTabs::UpdateTab);
    }
    // Unlike readExport, the extraction folder is emptied whatever the branch above did.
    quorixChains->emptyExtractionFolder(command);
    if (isNew)
        window.refreshFreeSpace();
}

// Every end of a chain, however it ended: the copy queue goes on, and a folder check that left
// the archive to this chain looks at its folder again.
void quorixRows::archiveChainEnded(const archiveChain& chain)
{
    // Listing chains and export adds carry no queue entry.
    if (chain.queueEntry)
        window.queueEntryDone(chain.queueEntry);
    window.archiveClaimEnded(quorixArchive::stickPathOf(chain.archivePath));
    window.stickWriteEnded();
}
