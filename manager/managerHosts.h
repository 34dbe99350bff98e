#pragma once

#include "manager/archives/quorixRows.h"
#include "manager/flows/configurationRename.h"
#include "manager/flows/copyQueue.h"
#include "manager/flows/ejectFlow.h"
#include "manager/flows/fileAdding.h"
#include "manager/flows/fileDeletion.h"
#include "manager/flows/stickListing.h"
#include "manager/flows/updateConflictFlow.h"
#include "manager/flows/watcherReactions.h"
#include "manager/upload/uploadFlow.h"

class usbManagerWidget;

// What the manager's objects borrow of the window, in one place: the dialogs shown over it, its
// stick card, captions and buttons, and the calls that one object passes on to another. The
// window owns it and lets it reach its parts; nothing else sees it.
class managerHosts final : public ejectFlow::host,
                           public uploadFlow::host,
                           public watcherReactions::host,
                           public quorixRows::host,
                           public copyQueue::host,
                           public fileAdding::host,
                           public stickListing::host,
                           public fileDeletion::host,
                           public updateConflictFlow::host,
                           public configurationRename::host
{
public:
    explicit managerHosts(usbManagerWidget& owner) : window(owner) {}

    // The window itself and the dialogs over it.
    QWidget* dialogParent() override;
    QRect managerGeometry() const override;
    bool overlayShown() const override;
    void showQuestion(shpOrLocalizedSprayingDialog* dialog) override;
    void showDeleteQuestion(deleteFileDialog* dialog) override;
    void showConflictQuestion(fileConflictDialog* dialog) override;
    void showRenameQuestion(editConfigurationNameDialog* dialog) override;
    ejectUsbDialog* openEjectQuestion() override;
    ftpFileTransfertDialog* openUploadDialog(const qmfFileInfoStruct& record, int row) override;

    // The stick card, the captions, the dots, the buttons and the licence label.
    void showCopySpinner(bool shown) override;
    void showEjectWait() override;
    void refreshFreeSpace() override;
    void watchedFilesChanged() override;
    void refreshCaption(int tab) override;
    void tabRowsGone(int tab) override { refreshCaption(tab); }
    void highlightNewFiles(int tab) override;
    void refreshActionButtons() override;
    void rowsGone() override { refreshActionButtons(); }
    void showLicenceText(const QString& text) override;
    void licenceAdded() override;
    void licencesGone() override { licenceAdded(); }
    void closeWindow() override;
    void returnToSelection() override;

    // The watcher's bookkeeping.
    void watchStickFile(const QString& path) override;
    void unwatchStickFile(const QString& path) override;
    bool watchWhileOnStick(const QString& path) override;
    void renamingOnStick() override;
    void renameRefused() override;
    void fileVanished(const QString& path) override;
    QObject* takeStickWatcher() override;
    void archiveClaimEnded(const QString& stickPath) override;

    // The rows that one object reads and another lists.
    void addQuorixExport(const QFileInfo& chosen) override;
    QString freeStickName(const QString& path, const QString& extension) override;
    void packageCopied(QObject* queueEntry, const QString& path) override;
    void solvikUpdateRead(const updateFileInfoStruct& info, bool isNew) override;
    void updateAdded(const updateFileInfoStruct& info, bool isNew) override { solvikUpdateRead(info, isNew); }
    void solvikConfigurationRead(const configurationFileInfoStruct& info, bool isNew) override;
    void updateConflict(const QList<updateFileInfoStruct>& pair) override;
    void jobCollectionCopied(const qmfFileInfoStruct& info) override;
    void shapeSetAdded(const QFileInfo& shpFile, bool isDoseModulation) override;
    void addConfigurationRow(const configurationFileInfoStruct& info, bool isNew) override;
    void addUpdateRow(const updateFileInfoStruct& info, bool isNew) override;
    void appendConfigurationRow(const configurationFileInfoStruct& info, bool isNew) override;
    void appendUpdateRow(const updateFileInfoStruct& info, bool isNew) override;
    bool listingUnderWay(const QString& folder) const override;
    void queueRow(std::function<void()> row) override;
    void takeUpArchive(const QString& path, bool isPackage) override;
    bool archiveInChain(const QString& stickPath) const override;

    // The stick's writers and readers.
    bool archiveChainsRunning() const override;
    bool stickBusy() const override;
    void stopStickReaders() override;
    void countStickWriter(QObject* worker) override;
    void copyToStick(std::function<QString(const std::function<bool()>& stopRequested)> copy,
                     std::function<void(const QString& copied)> done) override;
    void queueEntryDone(QObject* queueEntry) override;
    void stickWriteEnded() override;

private:
    // Shows the dialog over the blurred window; its willClose takes the blur away.
    template <typename Dialog, typename Signal>
    void showOverlay(Dialog* dialog, Signal willClose, bool relayHover = true);

    usbManagerWidget& window;
};
