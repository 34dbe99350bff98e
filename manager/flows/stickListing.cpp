/*
 * Fills the window's tabs and licence list from the stick and hands every listed file to the
 * host's watcher. The configuration and update folders are each listed by a handleVrcFile_Thread;
 * its rows are posted to one shared time-sliced queue and appended on this object's thread a slice
 * at a time. Job collections, shape sets and licences are read inline. Every row goes through one
 * of the add...InfoLine builders, which append the record with its cells to its tab. The append
 * methods leave captions to the queue's after-slice step, while the addNew methods refresh the
 * caption themselves for a single file.
 */
#include "manager/flows/stickListing.h"

#include "app/globals.h"
#include "app/logCategories.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/rules/stickLayout.h"
#include "manager/rules/stickListingRules.h"
#include "manager/rules/timeSlicedQueue.h"
#include "manager/tabs/fileTabs.h"
#include "platform/nativeFileSystem.h"
#include "workers/handleVrcFile_Thread.h"

using namespace stickListingRules;
using nativeFileSystem::displayName;

namespace {
// Rows from a listing worker are taken in slices of this length, one per turn of the event loop.
constexpr int listingSliceMs = 20;
// Rows that come one by one from the new-file workers are gathered this long before a slice.
constexpr int listingGatherMs = 15;
} // namespace

// The queue is parented to this object, so it is destroyed with it.
stickListing::stickListing(fileTabs& tabs, const stickLayout& stick, host& owner, QObject* parent)
    : QObject(parent), tabModel(tabs), layout(stick), window(owner),
      listingRows(new timeSlicedQueue(listingSliceMs, this))
{
    listingRows->setObjectName(QStringLiteral("listingRows"));
    listingRows->setGatherMs(listingGatherMs);
    // Both captions are refreshed after every slice because the two listing workers post into the
    // same queue, so one slice may hold rows of either tab.
    listingRows->setAfterSlice([this] {
        window.refreshCaption(fileTabs::ConfigurationTab);
        window.refreshCaption(fileTabs::UpdateTab);
    });
}

void stickListing::listVrcConfigurationFile()
{
    // The global path is set here before the worker starts; watcherReactions compares folder
    // notices against it.
    configuration_globalPath = selectedUsbDrivePath + layout.configurationDirName;
    auto* worker =
        new handleVrcFile_Thread(handleVrcFile_Thread::Mode_ListConfiguration, configuration_globalPath);
    // The QPointer turns null once deleteLater destroys the worker, so configurationWorker() names
    // only a listing that still lives.
    vrcConfigurationListing = worker;
    // A listing reports its rows by the thousand: they are taken a slice at a time.
    connect(worker, &handleVrcFile_Thread::vrcConfigurationInfo, this,
            [this](const configurationFileInfoStruct& info, bool isNew) {
                // The lambda's context is this object, so it runs on this object's thread. The
                // record and flag are copied into the queued job because it runs later, after the
                // signal's arguments are gone.
                listingRows->post([this, info, isNew] { appendVrcConfiguration(info, isNew); });
            });
    // A finished worker deletes itself, and that deletion clears the QPointer set above.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
}

void stickListing::listVrcUpdateFile()
{
    myVrcUpdateDirPath = selectedUsbDrivePath + layout.vrcUpdateDirName;
    auto* worker = new handleVrcFile_Thread(handleVrcFile_Thread::Mode_ListUpdate, myVrcUpdateDirPath);
    vrcUpdateListing = worker;
    connect(worker, &handleVrcFile_Thread::vrcUpdateInfo, this,
            [this](const updateFileInfoStruct& info, bool isNew) {
                listingRows->post([this, info, isNew] { appendVrcUpdate(info, isNew); });
            });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
}

void stickListing::appendVrcConfiguration(const configurationFileInfoStruct& info, bool isNew)
{
    addConfigurationInfoLine(info, isNew);
    window.watchStickFile(QFileInfo(info.configurationFilePath).filePath());
}

void stickListing::appendVrcUpdate(const updateFileInfoStruct& info, bool isNew)
{
    addUpdateInfoLine(info, isNew);
    window.watchStickFile(info.filePath);
    // New configuration rows get their dot inside addConfigurationInfoLine, so only the update
    // path highlights here.
    if (isNew)
        window.highlightNewFiles(fileTabs::UpdateTab);
}

void stickListing::addNewVrcConfigurationInfo(const configurationFileInfoStruct& info, bool isNew)
{
    appendVrcConfiguration(info, isNew);
    // The caption follows at once instead of waiting for a slice, since this row does not come
    // through the queue.
    window.refreshCaption(fileTabs::ConfigurationTab);
}

void stickListing::addNewVrcUpdateInfo(const updateFileInfoStruct& info, bool isNew)
{
    appendVrcUpdate(info, isNew);
    window.refreshCaption(fileTabs::UpdateTab);
}

void stickListing::addNewQmfFileDone(const qmfFileInfoStruct& info)
{
    addQmfInfoLine(info, true);
    window.watchStickFile(info.filePath);
    window.refreshCaption(fileTabs::QmfTab);
    window.highlightNewFiles(fileTabs::QmfTab);
}

void stickListing::listQmfFiles()
{
    // The yes and no texts are looked up once for the whole loop rather than once per file.
    const QString sent = xmlData.getUIText(QStringLiteral("Commun/Yes"));
    const QString notSent = xmlData.getUIText(QStringLiteral("Commun/No"));
    const QStringList paths = listEntries(selectedUsbDrivePath, rootDirectory_globalPath,
                                          {QStringLiteral("*.qmf")}, entryKinds::FilesAndFolders);
    for (const QString& path : paths) {
        qmfFileInfoStruct info;
        // A path whose record cannot be built gets neither a row nor a watch.
        if (!jobCollectionRecord(path, sent, notSent, info))
            continue;
        addQmfInfoLine(info, false);
        window.watchStickFile(info.filePath);
    }
}

void stickListing::listDoseModulationFiles()
{
    qCDebug(lcManager)
        << " \n usbManagerWidget::listDoseModulationFiles() | doseModulationDirectory_globalPath :"
        << doseModulationDirectory_globalPath;
    const QStringList sets =
        completeShapeSets(selectedUsbDrivePath, doseModulationDirectory_globalPath, entryKinds::Files);
    for (const QString& shp : sets) {
        addDoseModulationInfoLine(QFileInfo(shp), false);
        window.watchStickFile(shp);
    }
}

void stickListing::listLocalizedSprayingFiles()
{
    const QStringList sets = completeShapeSets(selectedUsbDrivePath, localizedSprayingDirectory_globalPath,
                                               entryKinds::FilesAndFolders);
    for (const QString& shp : sets) {
        addLocalizedSprayingInfoLine(QFileInfo(shp), false);
        window.watchStickFile(shp);
    }
}

void stickListing::listLicFiles()
{
    const QStringList paths = listEntries(selectedUsbDrivePath, rootDirectory_globalPath,
                                          {QStringLiteral("*.LIC")}, entryKinds::FilesAndFolders);
    for (const QString& path : paths) {
        // Entries are appended to whatever the list already holds. The label is refreshed once,
        // after the whole loop.
        tabModel.licFileInfoList << QFileInfo(path);
        window.watchStickFile(path);
    }
    updateLicFileLabel();
}

void stickListing::updateLicFileLabel()
{
    const QList<QFileInfo>& licences = tabModel.licFileInfoList;
    // With no licence the host receives empty text, and no count is formatted.
    if (licences.isEmpty()) {
        window.showLicenceText(QString());
        return;
    }
    QString text;
    if (licences.size() == 1) {
        text = xmlData.getUIText(QStringLiteral("Dialogs/LicFile"));
    } else {
        text = xmlData.getUIText(QStringLiteral("Dialogs/LicFiles"));
        // QString::replace swaps every '#' for the count, so with 3 licences each '#' in the
        // plural text reads "3".
        text.replace(QLatin1Char('#'), QString::number(licences.size()));
    }
    window.showLicenceText(text);
}

// Names in the cells as a user reads them; the records keep the names' bytes.
void stickListing::addConfigurationInfoLine(const configurationFileInfoStruct& info, bool isNew)
{
    // The cells are device type, display name, serial number and short export date, in that order.
    tabModel.configurationTab.append(info,
                                     {info.deviceType,
                                      displayName(QFileInfo(info.configurationFilePath).fileName()),
                                      info.serialNumber, shortDateText(info.exportDate)},
                                     isNew);
    if (isNew)
        window.highlightNewFiles(fileTabs::ConfigurationTab);
}

void stickListing::addUpdateInfoLine(const updateFileInfoStruct& info, bool isNew)
{
    tabModel.updateTab.append(info, {info.deviceType, info.fullVersionName}, isNew);
}

void stickListing::addQmfInfoLine(const qmfFileInfoStruct& info, bool isNew)
{
    tabModel.qmfTab.append(info, jobCollectionCells(info), isNew);
}

void stickListing::addDoseModulationInfoLine(const QFileInfo& shpFile, bool isNew)
{
    // The creation date is read from the file system when the row is built.
    tabModel.shpTab.append(
        shpFile, {displayName(shpFile.fileName()), longDateText(creationTime(shpFile.filePath()))}, isNew);
}

void stickListing::addLocalizedSprayingInfoLine(const QFileInfo& shpFile, bool isNew)
{
    tabModel.localizedSprayingTab.append(
        shpFile, {displayName(shpFile.fileName()), longDateText(creationTime(shpFile.filePath()))}, isNew);
}
