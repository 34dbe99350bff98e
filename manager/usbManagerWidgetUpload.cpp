// Sending the selected job collection by FTP: uploadFlow holds the steps; the window lends it
// the dialog's place and its watcher.
#include "manager/usbManagerWidget.h"

#include "manager/upload/ftpFileTransfertDialog.h"
#include "manager/upload/uploadFlow.h"

void usbManagerWidget::openTransfertQmfFileWindow()
{
    upload->openTransfertWindow();
}

void usbManagerWidget::handleQmfTransfertSucces(int successfullyTransferredQmfIndex)
{
    upload->transfertSucceeded(successfullyTransferredQmfIndex);
}

ftpFileTransfertDialog* usbManagerWidget::openUploadDialog(const qmfFileInfoStruct& record, int row)
{
    const QRect managerGeometry = geometry();
    applyBlur();
    auto* dialog = new ftpFileTransfertDialog(record, row, managerGeometry, platform);
    connect(dialog, &ftpFileTransfertDialog::willCloseDialog, this, &usbManagerWidget::handleDialogWillClose);
    showOverlay(dialog);
    return dialog;
}

void usbManagerWidget::watchStickFile(const QString& path)
{
    addFileToSystemWatcher(path);
}

void usbManagerWidget::unwatchStickFile(const QString& path)
{
    removeFileFromSystemWatcher(path);
}

void usbManagerWidget::renamingOnStick()
{
    markJustRenamed();
}
