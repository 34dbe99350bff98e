// The stick watcher's notices while the manager is open.
#include "manager/flows/watcherReactions.h"

#include "app/globals.h"
#include "app/logCategories.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/archives/quorixArchive.h"
#include "manager/rules/folderCheckWorker.h"
#include "manager/rules/stickLayout.h"
#include "manager/rules/stickListingRules.h"
#include "manager/rules/workerQueue.h"
#include "platform/nativeFileSystem.h"
#include "platform/stickWatcher.h"
#include "workers/handleVrcFile_Thread.h"

#include <QThread>
#include <QTimer>

#include <array>
#include <utility>

using folderCheck::noticeKind;

watcherReactions::watcherReactions(fileTabs& tabModel, const stickLayout& stick, host& owner, QObject* parent)
    : watcherReactions(tabModel, stick, owner, platformServices::system(), parent)
{
}

watcherReactions::watcherReactions(fileTabs& tabModel, const stickLayout& stick, host& owner,
                                   const platformServices& services, QObject* parent)
    : QObject(parent), tabs(tabModel), layout(stick), window(owner)
{
    // A folder reached through a link is not the stick's: its notices would start work there.
    QStringList onTheStick;
    for (const QString& folder : layout.watchedDirectories()) {
        if (nativeFileSystem::isLinkFreeBelow(layout.root, folder))
            onTheStick << folder;
    }
    systemWatcher = services.makeWatcher(onTheStick, this);
    directoryChangeTimer = new QTimer(this);
    directoryChangeTimer->setObjectName(QStringLiteral("directoryChangeTimer"));
    directoryChangeTimer->setInterval(500);
    connect(systemWatcher, &fileWatcher::directoryChanged, this, &watcherReactions::displayDirectoryChange);
    connect(systemWatcher, &fileWatcher::filesChanged, this, &watcherReactions::displayFileChanges);
    connect(directoryChangeTimer, &QTimer::timeout, this, &watcherReactions::processDirectoryChanged);

    // A burst of new files must not start a thread for each at once.
    newFileWorkers = new workerQueue(qMax(4, 2 * QThread::idealThreadCount()), this);
    newFileWorkers->setObjectName(QStringLiteral("newFileWorkers"));
    connect(newFileWorkers, &workerQueue::jobEnded, this, &watcherReactions::claimEnded);
}

stickWatcher* watcherReactions::watcher() const
{
    return qobject_cast<stickWatcher*>(systemWatcher);
}

fileWatcher* watcherReactions::takeWatcher()
{
    // Null before the deletion, whose destroyed() reaches the eject at once: nothing reached from
    // there may find the watcher being deleted.
    return std::exchange(systemWatcher, nullptr);
}

void watcherReactions::stopChecks()
{
    directoryChangeTimer->stop();
    changedDirectories.clear();
    recheckAfterClaim.clear();
}

void watcherReactions::addFileToSystemWatcher(const QString& path)
{
    qCDebug(lcManager) << " \n usbManagerWidget::addFileToSystemWatcher() | path :" << path;
    // Gone once an eject has begun: what still ends on the stick is no longer watched.
    if (!systemWatcher)
        return;
    systemWatcher->addPath(path);
    // The count only: the whole list on every call grows with the square of the files.
    qCDebug(lcManager) << " Files watched : " << systemWatcher->fileCount();
    window.watchedFilesChanged();
}

bool watcherReactions::watchedWhileOnStick(const QString& archivePath)
{
    if (!systemWatcher)
        return nativeFileSystem::fileStatus(archivePath).kind != nativeFileSystem::EntryKind::Missing;
    return systemWatcher->addPath(archivePath);
}

void watcherReactions::removeFileFromSystemWatcher(const QString& path)
{
    qCDebug(lcManager) << " \n usbManagerWidget::removeFileFromSystemWatcher() | path :" << path;
    if (!systemWatcher)
        return;
    systemWatcher->removePath(path);
    qCDebug(lcManager) << " Files watched : " << systemWatcher->fileCount();
    window.watchedFilesChanged();
}

void watcherReactions::displayDirectoryChange(const QString& path)
{
    qCDebug(lcManager) << " \n\n usbManagerWidget::displayDirectoryChange() | directoryChange :" << path;
    if (justRenamed)
        qCDebug(lcManager) << " Do not do anything ... file just renamed !";
    else
        folderNeedsCheck(path);
    justRenamed = false;
}

// Each notice starts the 500 ms anew; every folder noticed meanwhile is checked when it ends.
void watcherReactions::folderNeedsCheck(const QString& folder)
{
    if (!systemWatcher)
        return;
    lastChangedDirectory = folder;
    if (!changedDirectories.contains(folder))
        changedDirectories << folder;
    directoryChangeTimer->start();
}

void watcherReactions::processDirectoryChanged()
{
    qCDebug(lcManager) << " \n usbManagerWidget::processDirectoryChanged() | lastDirectoryChanged :"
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

void watcherReactions::checkConfigurationFolder()
{
    qCDebug(lcManager) << " \n usbManagerWidget::checkConfigurationFolder()";
    if (listingReports(configuration_globalPath))
        return;
    startFolderCheck(configuration_globalPath, handleVrcFile_Thread::Mode_configurationFileManuallyAdded,
                     {layout.configurationDir.path(),
                      {QStringLiteral("*.vrc"), QStringLiteral("*.qcf")},
                      {QStringLiteral(".vrc"), QStringLiteral(".qcf")},
                      pathsOf(tabs.configurationTab.records())});
}

void watcherReactions::checkQuorixUpdateFolder()
{
    qCDebug(lcManager) << " \n usbManagerWidget::checkQuorixUpdateFolder()";
    startFolderCheck(rootDirectory_globalPath, handleVrcFile_Thread::Mode_updateFileManuallyAdded,
                     {layout.rootDir.path(),
                      {QStringLiteral("*.quf")},
                      {QStringLiteral(".quf")},
                      pathsOf(tabs.updateTab.records())});
}

void watcherReactions::checkVrcUpdateFolder()
{
    qCDebug(lcManager) << " \n usbManagerWidget::checkVrcUpdateFolder()";
    if (listingReports(vrcUpdateDirectory_globalPath))
        return;
    startFolderCheck(vrcUpdateDirectory_globalPath, handleVrcFile_Thread::Mode_updateFileManuallyAdded,
                     {layout.vrcUpdateDir.path(),
                      {QStringLiteral("*")},
                      {QStringLiteral(".vrc")},
                      pathsOf(tabs.updateTab.records())});
}

// One worker lists the folder and reads its new Solvik files in one pass, off the GUI thread. A
// folder whose check still runs is checked again once that one is done.
void watcherReactions::startFolderCheck(const QString& folder, int mode, const folderCheck::request& check)
{
    if (newFileWorkers->contains(folder)) {
        qCDebug(lcManager) << " the check of" << folder << "still runs: checked again after it";
        recheckAfterClaim.insert(folder, folder);
        return;
    }
    newFileWorkers->enqueue(folder, [this, folder, mode, check]() -> QObject* {
        auto* worker = new folderCheckWorker(mode, check);
        // The rows are taken a slice at a time, like those of a listing; a check waits while rows
        // are queued (listingReports).
        connect(worker, &handleVrcFile_Thread::vrcConfigurationInfo, this,
                [this](const configurationFileInfoStruct& info, bool isNew) {
                    window.queueRow([this, info, isNew] {
                        if (rowStillWanted(tabs.configurationTab.holds(info.configurationFilePath),
                                           info.configurationFilePath))
                            window.appendConfigurationRow(info, isNew);
                    });
                });
        connect(worker, &handleVrcFile_Thread::vrcUpdateInfo, this,
                [this](const updateFileInfoStruct& info, bool isNew) {
                    window.queueRow([this, info, isNew] {
                        if (rowStillWanted(tabs.updateTab.holds(info.filePath), info.filePath))
                            window.appendUpdateRow(info, isNew);
                    });
                });
        connect(worker, &folderCheckWorker::archivesFound, this,
                [this, folder](const QStringList& paths) { takeUpArchives(folder, paths); });
        return worker;
    });
}

// The check compared the folder with the rows as they were when it began: a file that got its row
// since (a rename onto its name), or that went while it was read, gets no row of the check's.
bool watcherReactions::rowStillWanted(bool listed, const QString& path)
{
    if (listed) {
        qCDebug(lcManager) << " already listed :" << path;
        return false;
    }
    if (!watchedWhileOnStick(path)) {
        qCDebug(lcManager) << " gone from the stick :" << path;
        return false;
    }
    return true;
}

void watcherReactions::takeUpArchives(const QString& folder, const QStringList& paths)
{
    // Nothing found on the stick once the eject has begun starts new work there.
    if (!systemWatcher)
        return;
    const bool packages = folder == rootDirectory_globalPath;
    for (const QString& path : paths) {
        const bool listed = packages ? tabs.updateTab.holds(path) : tabs.configurationTab.holds(path);
        if (!listed && !alreadyClaimed(path, folder))
            window.takeUpArchive(path, packages);
    }
}

// The check is tried again 500 ms later, until the listing has delivered every row.
bool watcherReactions::listingReports(const QString& folder)
{
    if (!window.listingUnderWay(folder))
        return false;
    qCDebug(lcManager) << " the listing still reports" << folder << ": checked later";
    folderNeedsCheck(folder);
    return true;
}

// An archive whose chain has not ended is left to it, so that no file is read twice at once;
// its folder is checked again once that chain is done.
bool watcherReactions::alreadyClaimed(const QString& path, const QString& folder)
{
    const QString key = quorixArchive::stickPathOf(path);
    if (!window.archiveInChain(key))
        return false;
    recheckAfterClaim.insert(key, folder);
    return true;
}

void watcherReactions::claimEnded(const QString& path)
{
    const auto found = recheckAfterClaim.constFind(path);
    if (found == recheckAfterClaim.constEnd())
        return;
    const QString folder = found.value();
    recheckAfterClaim.erase(found);
    folderNeedsCheck(folder);
}

// The notices of one read together: each tab loses its rows at once, and the buttons, the
// captions and the licence label are refreshed once for all of them.
void watcherReactions::displayFileChanges(const QStringList& paths)
{
    // The kinds are read below the stick's root, whatever the root's own path holds.
    const QString root = selectedUsbDrivePath;
    std::array<QStringList, fileTabs::TabCount> byTab;
    QStringList licences;
    for (const QString& path : paths) {
        qCDebug(lcManager) << " \n\n usbManagerWidget::displayFileChange() | fileChangedPath :" << path;
        const QString onStick = path.startsWith(root) ? path.mid(root.size()) : path;
        for (const noticeKind kind : folderCheck::kindsOfNotice(onStick)) {
            switch (kind) {
            case noticeKind::Configuration:
                byTab[fileTabs::ConfigurationTab] << path;
                break;
            case noticeKind::Update:
                byTab[fileTabs::UpdateTab] << path;
                break;
            case noticeKind::JobCollection:
                byTab[fileTabs::QmfTab] << path;
                break;
            case noticeKind::DoseModulation:
                byTab[fileTabs::ShpTab] << path;
                break;
            case noticeKind::LocalizedSpraying:
                byTab[fileTabs::LocalizedSprayingTab] << path;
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
        if (tabIndex == fileTabs::UpdateTab || tabIndex == fileTabs::ShpTab) {
            for (qsizetype i = gone.size(); i < notified.size(); ++i)
                qCDebug(lcManager) << " Index to delete NOT FOUND";
        }
        if (gone.isEmpty())
            return;
        for (const auto& record : gone)
            removeFileFromSystemWatcher(recordPath(record));
        window.tabRowsGone(tabIndex);
        rowsWent = true;
    };
    dropRows(tabs.configurationTab, fileTabs::ConfigurationTab);
    dropRows(tabs.updateTab, fileTabs::UpdateTab);
    dropRows(tabs.qmfTab, fileTabs::QmfTab);
    dropRows(tabs.shpTab, fileTabs::ShpTab);
    dropRows(tabs.localizedSprayingTab, fileTabs::LocalizedSprayingTab);
    if (rowsWent)
        window.rowsGone();

    bool licencesWent = false;
    for (const QString& path : std::as_const(licences)) {
        for (qsizetype i = 0; i < tabs.licFileInfoList.size(); ++i) {
            if (!stickListingRules::sameStickPath(tabs.licFileInfoList.at(i).filePath(), path))
                continue;
            removeFileFromSystemWatcher(tabs.licFileInfoList.at(i).filePath());
            tabs.licFileInfoList.removeAt(i);
            licencesWent = true;
            break;
        }
    }
    if (licencesWent)
        window.licencesGone();
}
