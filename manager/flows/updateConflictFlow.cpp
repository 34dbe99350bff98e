/*
 * Settles a clash between an update already on the stick and one being added.
 * displayFileConflictWindow opens the dialog for the pair, and its deleteOriginalFile signal
 * reaches handleFileConflict. That handler first checks both files' hashes.
 * findAndRemovedUpdateFile then drops the stick file's row, watch and file. Only then does a
 * Mode_Add worker copy the added file; its report reaches the host's updateAdded, and the host
 * counts the worker.
 */
#include "manager/flows/updateConflictFlow.h"

#include "app/logCategories.h"
#include "manager/dialogs/fileConflictDialog.h"
#include "manager/rules/stickLayout.h"
#include "manager/tabs/fileTabs.h"
#include "workers/fileHelpers.h"
#include "workers/handleVrcFile_Thread.h"

updateConflictFlow::updateConflictFlow(fileTabs& tabs, const stickLayout& stick, host& owner, QObject* parent)
    : QObject(parent), tabModel(tabs), layout(stick), window(owner)
{
}

void updateConflictFlow::displayFileConflictWindow(const QList<updateFileInfoStruct>& myUpdateFileInfoList)
{
    // Index 0 must be the stick's file and index 1 the added one; handleFileConflict reads them in
    // that order.
    if (myUpdateFileInfoList.size() != 2)
        return;
    const QRect managerGeometry = window.managerGeometry();
    const bool isFirstOverlay = !window.overlayShown();
    auto* dialog = new fileConflictDialog(myUpdateFileInfoList, isFirstOverlay, managerGeometry);
    // The dialog's signal carries the same pair back, and handleFileConflict checks its size
    // again.
    connect(dialog, &fileConflictDialog::deleteOriginalFile, this, &updateConflictFlow::handleFileConflict);
    window.showConflictQuestion(dialog);
}

void updateConflictFlow::handleFileConflict(const QList<updateFileInfoStruct>& myUpdateFileInfoList)
{
    if (myUpdateFileInfoList.size() != 2)
        return;
    const updateFileInfoStruct& onStick = myUpdateFileInfoList.at(0);
    const updateFileInfoStruct& added = myUpdateFileInfoList.at(1);
    qCDebug(lcManager) << " \n usbManagerWidget::handleFileConflict() | file on the stick :"
                       << onStick.fullVersionName;
    // The answer was given on what the dialog showed; while it was open either file may have
    // changed or gone, and replacing then could lose the one that stays.
    if (getFileHash(onStick.filePath, false) != onStick.fileHash ||
        getFileHash(added.filePath) != added.fileHash || added.fileHash == QLatin1String("none")) {
        qCDebug(lcManager) << " The files changed while the question was open : nothing replaced";
        return;
    }
    // The old file goes before the copy starts, and a failed removal ends here, so the added file
    // is never copied while the old one remains.
    if (!findAndRemovedUpdateFile(onStick)) {
        qCDebug(lcManager) << " The file on the USB stick cannot be removed :" << onStick.filePath;
        return;
    }
    qCDebug(lcManager) << " Copy of the new file :" << added.filePath;
    auto* worker = new handleVrcFile_Thread(handleVrcFile_Thread::Mode_Add, added.filePath);
    connect(worker, &handleVrcFile_Thread::vrcUpdateInfo, this,
            [this](const updateFileInfoStruct& info, bool isNew) { window.updateAdded(info, isNew); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    window.countStickWriter(worker);
}

// The row is the one of the file's path: two updates for one device may both be listed.
bool updateConflictFlow::findAndRemovedUpdateFile(const updateFileInfoStruct& myUpdateFileInfo)
{
    qCDebug(lcManager) << " \n usbManagerWidget::findAndRemovedUpdateFile() | file :"
                       << myUpdateFileInfo.fullVersionName;
    // The row is looked up by path, not by device, so the matching row is the one removed.
    const int index = tabModel.updateTab.indexOfPath(myUpdateFileInfo.filePath);
    if (index < 0) {
        qCDebug(lcManager) << " Error : file not found in listView(UpdateTab)";
        return false;
    }
    // The watch, the row, the caption and the buttons all go before the file is touched, so the
    // tab drops the row even when the removal fails.
    window.unwatchStickFile(myUpdateFileInfo.filePath);
    tabModel.updateTab.removeAt(index);
    window.refreshCaption(fileTabs::UpdateTab);
    tabModel.updateTab.clearSelection();
    window.refreshActionButtons();
    // A false result stops handleFileConflict before the copy.
    const bool removed = layout.stickFiles.removeFile(myUpdateFileInfo.filePath);
    qCDebug(lcManager) << " Update file removed :" << removed;
    return removed;
}
