// The update-file conflict: a Solvik update added under a name that the stick's update folder
// already holds. Yes replaces the stick's file by the new one; Cancel leaves both.
#include "manager/usbManagerWidget.h"

#include "manager/fileConflictDialog.h"
#include "manager/overlayHost.h"
#include "widgets/customListView.h"
#include "workers/fileHelpers.h"
#include "workers/handleVrcFile_Thread.h"

#include <QDebug>

void usbManagerWidget::displayFileConflictWindow(const QList<updateFileInfoStruct>& myUpdateFileInfoList)
{
    if (myUpdateFileInfoList.size() != 2)
        return;
    const QRect managerGeometry = geometry();
    const bool isFirstOverlay = !overlays->isBlurred();
    auto* dialog = new fileConflictDialog(myUpdateFileInfoList, isFirstOverlay, managerGeometry);
    applyBlur();
    connect(dialog, &fileConflictDialog::deleteOriginalFile, this, &usbManagerWidget::handleFileConflict);
    connect(dialog, &fileConflictDialog::willCloseDialog, this, &usbManagerWidget::handleDialogWillClose);
    // No button opened it: no hover to reset.
    showOverlay(dialog, false);
}

void usbManagerWidget::handleFileConflict(const QList<updateFileInfoStruct>& myUpdateFileInfoList)
{
    if (myUpdateFileInfoList.size() != 2)
        return;
    const updateFileInfoStruct& onStick = myUpdateFileInfoList.at(0);
    const updateFileInfoStruct& added = myUpdateFileInfoList.at(1);
    qDebug() << " \n usbManagerWidget::handleFileConflict() | file on the stick :" << onStick.fullVersionName;
    // The answer was given on what the dialog showed; while it was open either file may have
    // changed or gone, and replacing then could lose the one that stays.
    if (getFileHash(onStick.filePath, false) != onStick.fileHash ||
        getFileHash(added.filePath) != added.fileHash || added.fileHash == QLatin1String("none")) {
        qDebug() << " The files changed while the question was open : nothing replaced";
        return;
    }
    if (!findAndRemovedUpdateFile(onStick)) {
        qDebug() << " The file on the USB stick cannot be removed :" << onStick.filePath;
        return;
    }
    qDebug() << " Copy of the new file :" << added.filePath;
    auto* worker = new handleVrcFile_Thread(handleVrcFile_Thread::Mode_Add, added.filePath);
    connect(worker, &handleVrcFile_Thread::vrcUpdateInfo, this, &usbManagerWidget::addNewVrcUpdateInfo);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    trackStickWriter(worker);
}

// The row is the one of the file's path: two updates for one device may both be listed.
bool usbManagerWidget::findAndRemovedUpdateFile(const updateFileInfoStruct& myUpdateFileInfo)
{
    qDebug() << " \n usbManagerWidget::findAndRemovedUpdateFile() | file :"
             << myUpdateFileInfo.fullVersionName;
    const int index = tabModel.updateTab.indexOfPath(myUpdateFileInfo.filePath);
    if (index < 0) {
        qDebug() << " Error : file not found in listView(UpdateTab)";
        return false;
    }
    removeFileFromSystemWatcher(myUpdateFileInfo.filePath);
    tabModel.updateTab.removeAt(index);
    updateTabCaption(UpdateTab);
    tabModel.updateTab.clearSelection();
    updateActionButtons();
    const bool removed = layout.stickFiles.removeFile(myUpdateFileInfo.filePath);
    qDebug() << " Update file removed :" << removed;
    return removed;
}
