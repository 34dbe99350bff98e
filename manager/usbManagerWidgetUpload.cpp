// Sending the selected job collection by FTP, and marking it as sent on the stick once both of
// its files are on the server.
#include "manager/usbManagerWidget.h"

#include "app/globals.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/ftpFileTransfertDialog.h"
#include "manager/ftpUploadRules.h"
#include "manager/stickListingRules.h"

#include <QDebug>

void usbManagerWidget::openTransfertQmfFileWindow()
{
    qDebug() << " \n usbManagerWidget::openTransfertQmfFileWindow()";
    if (selectedQmfIndex < 0 || selectedQmfIndex >= qmfFileInfoList.size())
        return;
    const QRect managerGeometry = geometry();
    applyBlur();
    const qmfFileInfoStruct record = qmfFileInfoList.at(selectedQmfIndex);
    qmfPathBeingSent = record.filePath;
    auto* dialog = new ftpFileTransfertDialog(record, selectedQmfIndex, managerGeometry);
    connect(dialog, &ftpFileTransfertDialog::ftpTransfertSuccess, this,
            &usbManagerWidget::handleQmfTransfertSucces);
    connect(dialog, &ftpFileTransfertDialog::willCloseDialog, this, &usbManagerWidget::handleDialogWillClose);
    showOverlay(dialog);
}

void usbManagerWidget::handleQmfTransfertSucces(int successfullyTransferredQmfIndex)
{
    qDebug() << " \n usbManagerWidget::handleQmfTransfertSucces() | index :"
             << successfullyTransferredQmfIndex;
    // The watcher may have taken rows away while the dialog was open: the row is found again by
    // the path that was sent, and no other row is touched.
    int index = successfullyTransferredQmfIndex;
    if (index < 0 || index >= qmfFileInfoList.size() ||
        !stickListingRules::sameStickPath(qmfFileInfoList.at(index).filePath, qmfPathBeingSent))
        index = qmfTab.indexOfPath(qmfPathBeingSent);
    if (index < 0) {
        qDebug() << " " << qmfPathBeingSent << "is no longer listed: nothing renamed";
        return;
    }

    qmfFileInfoStruct record = qmfFileInfoList.at(index);
    const QString oldPath = record.filePath;
    if (ftpUploadRules::isTransfered(oldPath))
        return;

    removeFileFromSystemWatcher(oldPath);
    const QString newPath = ftpUploadRules::transferedPath(oldPath, selectedUsbDrivePath);
    if (newPath.isEmpty() || !stickFiles.rename(oldPath, newPath)) {
        qDebug() << " usbManagerWidget::handleQmfTransfertSucces() | Cannot rename " << oldPath
                 << " ... WTF !";
        addFileToSystemWatcher(oldPath);
        return;
    }
    // The folder notice of this rename is the manager's own.
    markJustRenamed();
    record.exportState = xmlData.getUIText(QStringLiteral("Commun/Yes"));
    record.filePath = newPath;
    qmfTab.replaceAt(index, record, stickListingRules::jobCollectionCells(record));
    addFileToSystemWatcher(newPath);
}
