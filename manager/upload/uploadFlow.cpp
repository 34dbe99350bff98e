/*
 * Opens the FTP upload dialog for the selected job collection and, when that dialog reports
 * success, renames the collection on the stick and shows its row as exported. The path of the
 * record being sent is stored in qmfPathBeingSent when the dialog opens. transfertSucceeded uses
 * that path to find the row again, since the reported index may by then point at another record.
 * Around the rename the stick file is unwatched, then watched again under its new path, or its old
 * one if the rename fails.
 */
#include "manager/upload/uploadFlow.h"

#include "app/logCategories.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/rules/stickListingRules.h"
#include "manager/upload/ftpFileTransfertDialog.h"
#include "manager/upload/ftpUploadRules.h"
#include "platform/stickFileSystem.h"

uploadFlow::uploadFlow(fileTab<qmfFileInfoStruct>& tab, const stickFileSystem& stick, host& owner,
                       QObject* parent)
    : QObject(parent), qmfTab(tab), stickFiles(stick), window(owner)
{
}

void uploadFlow::openTransfertWindow()
{
    qCDebug(lcManager) << " \n usbManagerWidget::openTransfertQmfFileWindow()";
    // Without a selection, selected() is below zero and nothing opens; the upper bound keeps
    // records().at() inside the list.
    const int selected = qmfTab.selected();
    if (selected < 0 || selected >= qmfTab.count())
        return;
    const qmfFileInfoStruct record = qmfTab.records().at(selected);
    // Stored before the dialog opens so that the success handler can find this row even after rows
    // have moved.
    qmfPathBeingSent = record.filePath;
    // A null dialog gets no connection, so no success from it can ever rename anything.
    if (ftpFileTransfertDialog* dialog = window.openUploadDialog(record, selected))
        connect(dialog, &ftpFileTransfertDialog::ftpTransfertSuccess, this, &uploadFlow::transfertSucceeded);
}

void uploadFlow::transfertSucceeded(int successfullyTransferredQmfIndex)
{
    qCDebug(lcManager) << " \n usbManagerWidget::handleQmfTransfertSucces() | index :"
                       << successfullyTransferredQmfIndex;
    const QList<qmfFileInfoStruct>& records = qmfTab.records();
    // The watcher may have taken rows away while the dialog was open: the row is found again by
    // the path that was sent, and no other row is touched.
    int index = successfullyTransferredQmfIndex;
    // Example: the dialog reports row 3, but the watcher removed row 1 meanwhile, so row 3 now
    // holds another path; the path lookup then returns 2.
    if (index < 0 || index >= records.size() ||
        !stickListingRules::sameStickPath(records.at(index).filePath, qmfPathBeingSent))
        index = qmfTab.indexOfPath(qmfPathBeingSent);
    if (index < 0) {
        qCDebug(lcManager) << " " << qmfPathBeingSent << "is no longer listed: nothing renamed";
        return;
    }

    qmfFileInfoStruct record = records.at(index);
    const QString oldPath = record.filePath;
    // A path that already counts as transfered is left as it is, so a second success never renames
    // it twice.
    if (ftpUploadRules::isTransfered(oldPath))
        return;

    window.unwatchStickFile(oldPath);
    const QString newPath = ftpUploadRules::transferedPath(oldPath, selectedUsbDrivePath);
    // On an empty new path or a failed rename, the record stays unchanged and the old path is
    // watched again.
    if (newPath.isEmpty() || !stickFiles.rename(oldPath, newPath)) {
        qCDebug(lcManager) << " usbManagerWidget::handleQmfTransfertSucces() | Cannot rename " << oldPath
                           << " ... WTF !";
        window.watchStickFile(oldPath);
        return;
    }
    // The folder notice of this rename is the window's own.
    window.renamingOnStick();
    record.exportState = xmlData.getUIText(QStringLiteral("Commun/Yes"));
    record.filePath = newPath;
    // The row's cells are rebuilt from the updated record, so the table shows the new path and
    // export state.
    qmfTab.replaceAt(index, record, stickListingRules::jobCollectionCells(record));
    window.watchStickFile(newPath);
}
