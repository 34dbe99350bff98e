// The Quorix archives, read through the archiver: exports (".qcf" in "sprayer/") in one step,
// packages (".quf" in the root, gzip around tar) in two. Each step's slot finds its chain by the
// command it receives; the pieces that need no window are in quorixArchive and archiveChains.
#include "manager/usbManagerWidget.h"

#include "app/globals.h"
#include "drives/UsbStickWidget.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/archiveChains.h"
#include "manager/quorixArchive.h"
#include "manager/stickListingRules.h"
#include "platform/tempTools.h"
#include "workers/fileHelpers.h"

#include <QDebug>
#include <QTimer>

using quorixArchive::ArchiveKind;

void usbManagerWidget::prepareTempTools()
{
    tempTools::prepare(tillvaneTempPath);
}

bool usbManagerWidget::getQuorixConfigurationInfo(configurationFileInfoStruct& info,
                                                  const QString& currentPath)
{
    return quorixArchive::getQuorixConfigurationInfo(info, currentPath);
}

QString usbManagerWidget::generateCRC(const QString& filePath)
{
    return quorixArchive::generateCRC(filePath);
}

QString usbManagerWidget::findSuitableName(const QString& path, const QString& extension)
{
    return findSuitableFileName(path, {QLatin1Char('.') + extension});
}

void usbManagerWidget::listQcfFile()
{
    qDebug() << " \n usbManagerWidget::listQcfFile()";
    configuration_globalPath = selectedUsbDrivePath + layout.configurationDirName;
    const QStringList exports = stickListingRules::listEntries(
        selectedUsbDrivePath, configuration_globalPath, {QStringLiteral("*.qcf")},
        stickListingRules::entryKinds::FilesAndFolders);
    if (exports.isEmpty())
        return;
    prepareTempTools();
    for (const QString& path : exports)
        quorixChains->startUnpack(path, ArchiveKind::Export, this,
                                  &usbManagerWidget::getDataFromExtractedQcf);
}

void usbManagerWidget::listQufFile()
{
    qDebug() << " \n usbManagerWidget::listQufFile()";
    rootDirectory_globalPath = selectedUsbDrivePath;
    const QStringList packages = stickListingRules::listEntries(
        selectedUsbDrivePath, rootDirectory_globalPath, {QStringLiteral("*.quf")},
        stickListingRules::entryKinds::FilesAndFolders);
    if (packages.isEmpty())
        return;
    prepareTempTools();
    for (const QString& path : packages)
        quorixChains->startUnpack(path, ArchiveKind::Package, this, &usbManagerWidget::extractQufStep2);
}

// The export is copied onto the stick under a free name, never over a file and never in part,
// then read as a new one.
void usbManagerWidget::addNewQcfFile(const QFileInfo& chosenFile)
{
    const QString source = chosenFile.absoluteFilePath();
    const QString wanted = selectedUsbDrivePath + layout.configurationDirName + chosenFile.fileName();
    // The free name is looked for on the stick too, so on its lane (the rule of findSuitableName).
    copyOnStick(
        [files = layout.stickFiles, source, wanted](const std::function<bool()>& stopRequested) {
            const QString target = findSuitableFileName(wanted, {QStringLiteral(".qcf")});
            if (files.copyAsNew(source, target, stopRequested))
                return target;
            qDebug() << " usbManagerWidget::addNewQcfFile() ERROR >> Cannot copy : " << source << "to"
                     << target;
            return QString();
        },
        [this](const QString& copied) {
            if (!copied.isEmpty())
                startNewArchive(copied, false);
        });
}

void usbManagerWidget::addNewQufFile(QObject* copyQufThreadId, QString usbQufFileNameToAdd)
{
    copies->packageCopied(copyQufThreadId);
    startNewArchive(usbQufFileNameToAdd, true, copyQufThreadId);
}

// The new-archive chains of the adds and of the folder checks, each with the tools made ready.
void usbManagerWidget::startNewArchive(const QString& archivePath, bool isPackage, QObject* queueEntry)
{
    prepareTempTools();
    if (isPackage)
        quorixChains->startUnpack(archivePath, ArchiveKind::Package, this,
                                  &usbManagerWidget::extractNewQufStep2, queueEntry);
    else
        quorixChains->startUnpack(archivePath, ArchiveKind::Export, this,
                                  &usbManagerWidget::getDataFromNewExtractedQcf);
}

// The chain's own paths when the command is one of ours; else the paths the command names.
bool usbManagerWidget::extractedArchive(const QString& command, QString* archivePath,
                                        QString* extractionFolder) const
{
    if (const archiveChain* chain = quorixChains->chainOf(command)) {
        *archivePath = chain->archivePath;
        *extractionFolder = chain->extractionFolder;
        return true;
    }
    return quorixArchive::readUnpackCommand(command, archivePath, extractionFolder);
}

void usbManagerWidget::getDataFromExtractedQcf(int exitCode, QString CMD)
{
    readExport(exitCode, CMD, false);
}

void usbManagerWidget::getDataFromNewExtractedQcf(int exitCode, QString CMD)
{
    readExport(exitCode, CMD, true);
}

void usbManagerWidget::readExport(int exitCode, const QString& command, bool isNew)
{
    if (exitCode != 0)
        return;
    qDebug() << " \n usbManagerWidget::getDataFromExtractedQcf() | CMD :" << command;
    QString archivePath, folder;
    if (command.contains(QLatin1String(".qcf"), Qt::CaseSensitive) &&
        extractedArchive(command, &archivePath, &folder)) {
        configurationFileInfoStruct info = quorixArchive::exportRecord(archivePath);
        if (!getQuorixConfigurationInfo(info, folder)) {
            qDebug() << " \n QUORIX Import File CORRUPTED ...";
        } else if (tabModel.configurationTab.indexOfPath(archivePath) >= 0) {
            // Two chains of one archive (a check and an add that met): one row.
            qDebug() << " already listed :" << archivePath;
        } else if (!watchedWhileOnStick(archivePath)) {
            qDebug() << " gone from the stick :" << archivePath;
        } else {
            addConfigurationInfoLine(info, isNew);
            addFileToSystemWatcher(archivePath);
            updateTabCaption(ConfigurationTab);
            quorixChains->emptyExtractionFolder(command);
        }
    }
    if (isNew)
        usbStickWidget->updateFreeSpace();
}

void usbManagerWidget::extractQufStep2(int exitCode, QString CMD)
{
    unpackInnerLayer(exitCode, CMD, false);
}

void usbManagerWidget::extractNewQufStep2(int exitCode, QString CMD)
{
    unpackInnerLayer(exitCode, CMD, true);
}

// The outer gzip left the tar in the extraction folder: it is unpacked there too. A chain that
// starts no inner step ends here, its queue entry with it (archiveChainEnded).
void usbManagerWidget::unpackInnerLayer(int exitCode, const QString& command, bool isNew)
{
    if (exitCode != 0)
        return;
    qDebug() << " \n usbManagerWidget::extractQufStep2() | CMD :" << command;
    if (!command.contains(QLatin1String(".quf"), Qt::CaseSensitive))
        return;
    if (isNew)
        quorixChains->startInnerUnpack(command, this, &usbManagerWidget::getDataFromNewExtractedQuf);
    else
        quorixChains->startInnerUnpack(command, this, &usbManagerWidget::getDataFromExtractedQuf);
}

void usbManagerWidget::getDataFromExtractedQuf(int exitCode, QString CMD)
{
    readPackage(exitCode, CMD, false);
}

void usbManagerWidget::getDataFromNewExtractedQuf(int exitCode, QString CMD)
{
    readPackage(exitCode, CMD, true);
}

void usbManagerWidget::readPackage(int exitCode, const QString& command, bool isNew)
{
    if (exitCode != 0)
        return;
    qDebug() << " \n usbManagerWidget::getDataFromExtractedQuf() | CMD :" << command;
    QString archivePath, folder;
    if (!extractedArchive(command, &archivePath, &folder))
        return;
    if (!quorixChains->chainOf(command)) {
        // Read back from the text alone: the package is named after its folder.
        const QString name =
            quorixArchive::fileNameOf(folder.chopped(folder.endsWith(QLatin1Char('/')) ? 1 : 0));
        archivePath = selectedUsbDrivePath + name + QLatin1String(".quf");
    }
    const updateFileInfoStruct info =
        quorixArchive::packageRecord(archivePath, quorixArchive::packageVersionText(folder));
    if (tabModel.updateTab.indexOfPath(info.filePath) >= 0) {
        qDebug() << " already listed :" << info.filePath;
    } else if (!watchedWhileOnStick(info.filePath)) {
        qDebug() << " gone from the stick :" << info.filePath;
    } else {
        addUpdateInfoLine(info, isNew);
        addFileToSystemWatcher(info.filePath);
        updateTabCaption(UpdateTab);
        if (isNew)
            highlightTab(UpdateTab);
    }
    quorixChains->emptyExtractionFolder(command);
    if (isNew)
        usbStickWidget->updateFreeSpace();
}

// Every end of a chain, however it ended: the copy queue goes on, and a folder check that left
// the archive to this chain looks at its folder again.
void usbManagerWidget::archiveChainEnded(const archiveChain& chain)
{
    if (chain.queueEntry)
        copyThreadDestroyed(chain.queueEntry);
    takerDone(quorixArchive::stickPathOf(chain.archivePath));
    checkStickWritesFinished();
}
