// The stick watcher: files and folders that change while the manager is open. A folder notice
// leads, 500 ms after the last one, to a check of every folder noticed, which takes up the files
// that no row lists; a file notice drops the file's row.
#include "manager/usbManagerWidget.h"

#include "app/globals.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/archiveChains.h"
#include "manager/folderCheck.h"
#include "manager/folderCheckWorker.h"
#include "manager/quorixArchive.h"
#include "manager/stickListingRules.h"
#include "manager/timeSlicedQueue.h"
#include "manager/workerQueue.h"
#include "platform/nativeFileSystem.h"
#include "platform/stickWatcher.h"
#include "workers/handleVrcFile_Thread.h"

#include <QDebug>
#include <QTimer>

using folderCheck::noticeKind;

void usbManagerWidget::addFileToSystemWatcher(const QString& path)
{
    qDebug() << " \n usbManagerWidget::addFileToSystemWatcher() | path :" << path;
    // Gone once an eject has begun: what still ends on the stick is no longer watched.
    if (!systemWatcher)
        return;
    systemWatcher->addPath(path);
    // The count only: the whole list on every call grows with the square of the files.
    qDebug() << " Files watched : " << systemWatcher->fileCount();
    // Read once for all the files that one turn of the event loop adds.
    freeSpaceRefresh->start();
}

// A file that went while its taker read it gets no row. Watched first, so that it cannot go
// unnoticed between the look and the row.
bool usbManagerWidget::watchedWhileOnStick(const QString& archivePath)
{
    if (!systemWatcher)
        return nativeFileSystem::fileStatus(archivePath).kind != nativeFileSystem::EntryKind::Missing;
    return systemWatcher->addPath(archivePath);
}

void usbManagerWidget::removeFileFromSystemWatcher(const QString& path)
{
    qDebug() << " \n usbManagerWidget::removeFileFromSystemWatcher() | path :" << path;
    if (!systemWatcher)
        return;
    systemWatcher->removePath(path);
    qDebug() << " Files watched : " << systemWatcher->fileCount();
    freeSpaceRefresh->start();
}

void usbManagerWidget::displayDirectoryChange(const QString& path)
{
    qDebug() << " \n\n usbManagerWidget::displayDirectoryChange() | directoryChange :" << path;
    if (justRenamed)
        qDebug() << " Do not do anything ... file just renamed !";
    else
        folderNeedsCheck(path);
    justRenamed = false;
}

// Each notice starts the 500 ms anew; every folder noticed meanwhile is checked when it ends.
void usbManagerWidget::folderNeedsCheck(const QString& folder)
{
    if (!systemWatcher)
        return;
    lastChangedDirectory = folder;
    if (!changedDirectories.contains(folder))
        changedDirectories << folder;
    directoryChangeTimer->start();
}

void usbManagerWidget::processDirectoryChanged()
{
    qDebug() << " \n usbManagerWidget::processDirectoryChanged() | lastDirectoryChanged :"
             << lastChangedDirectory;
    directoryChangeTimer->stop();
    const QStringList folders = changedDirectories;
    changedDirectories.clear();
    lastChangedDirectory.clear();
    for (const QString& folder : folders) {
        if (folder == configuration_globalPath)
            checkConfigurationFolder();
        else if (folder == rootDirectory_globalPath)
            checkQuorixUpdateFolder();
        else if (folder == vrcUpdateDirectory_globalPath)
            checkVrcUpdateFolder();
    }
}

namespace {
template <typename Record> QStringList pathsOf(const QList<Record>& records)
{
    QStringList paths;
    paths.reserve(records.size());
    for (const Record& record : records)
        paths << recordPath(record);
    return paths;
}
} // namespace

void usbManagerWidget::checkConfigurationFolder()
{
    qDebug() << " \n usbManagerWidget::checkConfigurationFolder()";
    if (listingReports(vrcConfigurationListing, configuration_globalPath))
        return;
    startFolderCheck(configuration_globalPath, handleVrcFile_Thread::Mode_configurationFileManuallyAdded,
                     {layout.configurationDir.path(),
                      {QStringLiteral("*.vrc"), QStringLiteral("*.qcf")},
                      {QStringLiteral(".vrc"), QStringLiteral(".qcf")},
                      pathsOf(configurationFileInfoList())});
}

void usbManagerWidget::checkQuorixUpdateFolder()
{
    qDebug() << " \n usbManagerWidget::checkQuorixUpdateFolder()";
    startFolderCheck(rootDirectory_globalPath, handleVrcFile_Thread::Mode_updateFileManuallyAdded,
                     {layout.rootDir.path(),
                      {QStringLiteral("*.quf")},
                      {QStringLiteral(".quf")},
                      pathsOf(updateFileInfoList())});
}

void usbManagerWidget::checkVrcUpdateFolder()
{
    qDebug() << " \n usbManagerWidget::checkVrcUpdateFolder()";
    if (listingReports(vrcUpdateListing, vrcUpdateDirectory_globalPath))
        return;
    startFolderCheck(vrcUpdateDirectory_globalPath, handleVrcFile_Thread::Mode_updateFileManuallyAdded,
                     {layout.vrcUpdateDir.path(),
                      {QStringLiteral("*")},
                      {QStringLiteral(".vrc")},
                      pathsOf(updateFileInfoList())});
}

// One worker lists the folder and reads its new Solvik files in one pass, off the GUI thread. A
// folder whose check still runs is checked again once that one is done.
void usbManagerWidget::startFolderCheck(const QString& folder, int mode, const folderCheck::request& check)
{
    if (newFileWorkers->contains(folder)) {
        qDebug() << " the check of" << folder << "still runs: checked again after it";
        recheckAfterTaker.insert(folder, folder);
        return;
    }
    newFileWorkers->enqueue(folder, [this, folder, mode, check]() -> QObject* {
        auto* worker = new folderCheckWorker(mode, check);
        // The rows are taken a slice at a time, like those of a listing; a check waits while rows
        // are queued (listingReports).
        connect(worker, &handleVrcFile_Thread::vrcConfigurationInfo, this,
                [this](const configurationFileInfoStruct& info, bool isNew) {
                    listingRows->post([this, info, isNew] {
                        if (rowStillWanted(tabModel.configurationTab.holds(info.configurationFilePath),
                                           info.configurationFilePath))
                            appendVrcConfiguration(info, isNew);
                    });
                });
        connect(worker, &handleVrcFile_Thread::vrcUpdateInfo, this,
                [this](const updateFileInfoStruct& info, bool isNew) {
                    listingRows->post([this, info, isNew] {
                        if (rowStillWanted(tabModel.updateTab.holds(info.filePath), info.filePath))
                            appendVrcUpdate(info, isNew);
                    });
                });
        connect(worker, &folderCheckWorker::archivesFound, this,
                [this, folder](const QStringList& paths) { takeUpArchives(folder, paths); });
        return worker;
    });
}

// The check compared the folder with the rows as they were when it began: a file that got its row
// since (a rename onto its name), or that went while it was read, gets no row of the check's.
bool usbManagerWidget::rowStillWanted(bool listed, const QString& path)
{
    if (listed) {
        qDebug() << " already listed :" << path;
        return false;
    }
    if (!watchedWhileOnStick(path)) {
        qDebug() << " gone from the stick :" << path;
        return false;
    }
    return true;
}

void usbManagerWidget::takeUpArchives(const QString& folder, const QStringList& paths)
{
    // Nothing found on the stick once the eject has begun starts new work there.
    if (!systemWatcher)
        return;
    const bool packages = folder == rootDirectory_globalPath;
    for (const QString& path : paths) {
        const bool listed = packages ? tabModel.updateTab.holds(path) : tabModel.configurationTab.holds(path);
        if (!listed && !alreadyTakenUp(path, folder))
            startNewArchive(path, packages);
    }
}

// The check is tried again 500 ms later, until the listing has delivered every row.
bool usbManagerWidget::listingReports(const QPointer<QObject>& listingWorker, const QString& folder)
{
    if (!listingWorker && listingRows->isEmpty())
        return false;
    qDebug() << " the listing still reports" << folder << ": checked later";
    folderNeedsCheck(folder);
    return true;
}

// An archive whose chain has not ended is left to it, so that no file is read twice at once;
// its folder is checked again once that chain is done.
bool usbManagerWidget::alreadyTakenUp(const QString& path, const QString& folder)
{
    const QString key = quorixArchive::stickPathOf(path);
    if (!quorix->chains().isRunning(key))
        return false;
    recheckAfterTaker.insert(key, folder);
    return true;
}

// A chain's archive, or a folder whose check worker is done.
void usbManagerWidget::takerDone(const QString& path)
{
    const auto found = recheckAfterTaker.constFind(path);
    if (found == recheckAfterTaker.constEnd())
        return;
    const QString folder = found.value();
    recheckAfterTaker.erase(found);
    folderNeedsCheck(folder);
}

void usbManagerWidget::displayFileChange(const QString& path)
{
    displayFileChanges({path});
}

// The notices of one read together: each tab loses its rows at once, and the buttons, the
// captions and the licence label are refreshed once for all of them.
void usbManagerWidget::displayFileChanges(const QStringList& paths)
{
    // The kinds are read below the stick's root, whatever the root's own path holds.
    const QString root = selectedUsbDrivePath;
    std::array<QStringList, TabCount> byTab;
    QStringList licences;
    for (const QString& path : paths) {
        qDebug() << " \n\n usbManagerWidget::displayFileChange() | fileChangedPath :" << path;
        const QString onStick = path.startsWith(root) ? path.mid(root.size()) : path;
        for (const noticeKind kind : folderCheck::kindsOfNotice(onStick)) {
            switch (kind) {
            case noticeKind::Configuration:
                byTab[ConfigurationTab] << path;
                break;
            case noticeKind::Update:
                byTab[UpdateTab] << path;
                break;
            case noticeKind::JobCollection:
                byTab[QmfTab] << path;
                break;
            case noticeKind::DoseModulation:
                byTab[ShpTab] << path;
                break;
            case noticeKind::LocalizedSpraying:
                byTab[LocalizedSprayingTab] << path;
                break;
            case noticeKind::Licence:
                licences << path;
                break;
            }
        }
    }

    bool rowsWent = false;
    const auto dropRows = [&](auto& tab, int tabIndex) {
        const QStringList& notified = byTab[size_t(tabIndex)];
        if (notified.isEmpty())
            return;
        const auto gone = tab.removePaths(notified);
        if (tabIndex == UpdateTab || tabIndex == ShpTab) {
            for (qsizetype i = gone.size(); i < notified.size(); ++i)
                qDebug() << " Index to delete NOT FOUND";
        }
        if (gone.isEmpty())
            return;
        for (const auto& record : gone)
            removeFileFromSystemWatcher(recordPath(record));
        updateTabCaption(tabIndex);
        rowsWent = true;
    };
    dropRows(tabModel.configurationTab, ConfigurationTab);
    dropRows(tabModel.updateTab, UpdateTab);
    dropRows(tabModel.qmfTab, QmfTab);
    dropRows(tabModel.shpTab, ShpTab);
    dropRows(tabModel.localizedSprayingTab, LocalizedSprayingTab);
    if (rowsWent)
        updateActionButtons();

    bool licencesWent = false;
    for (const QString& path : std::as_const(licences)) {
        for (qsizetype i = 0; i < tabModel.licFileInfoList.size(); ++i) {
            if (!stickListingRules::sameStickPath(tabModel.licFileInfoList.at(i).filePath(), path))
                continue;
            removeFileFromSystemWatcher(tabModel.licFileInfoList.at(i).filePath());
            tabModel.licFileInfoList.removeAt(i);
            licencesWent = true;
            break;
        }
    }
    if (licencesWent)
        updateLicFileLabel();
}
