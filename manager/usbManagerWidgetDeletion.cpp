// Deleting the selected file after the overlay's question. The handlers only remove files: the
// row goes when the watcher reports the removal.
#include "manager/usbManagerWidget.h"

#include "drives/usbDriveInfoStruct.h"
#include "manager/deleteFileDialog.h"
#include "manager/stickListingRules.h"
#include "platform/nativeFileSystem.h"

#include <QDebug>
#include <QFileInfo>

namespace {
// Never through a layout folder that is a link: the file would be outside the stick.
bool removeFromStick(const QString& path)
{
    const QString folder = QFileInfo(path).path();
    if (!nativeFileSystem::isLinkFreeBelow(selectedUsbDrivePath, folder)) {
        qDebug() << " the folder is a link or lies below one, nothing removed :" << folder;
        return false;
    }
    return nativeFileSystem::removeFile(path);
}

void removeOrLog(const char* handler, const QString& path)
{
    if (!removeFromStick(path))
        qDebug().nospace() << " \n usbManagerWidget::" << handler << " | could not remove : " << path;
}
} // namespace

void usbManagerWidget::deleteButtonPressed()
{
    qDebug() << " \n usbManagerWidget::deleteButtonPressed()";
    if (selectedConfigurationIndex != -1)
        deleteConfigurationFile(selectedConfigurationIndex);
    if (selectedUpdateIndex != -1)
        deleteUpdateFile(selectedUpdateIndex);
    if (selectedQmfIndex != -1)
        deleteQmfFile(selectedQmfIndex);
    if (selectedShpIndex != -1)
        deleteShpFile(selectedShpIndex, true);
    if (selectedLocalizedSprayingIndex != -1)
        deleteShpFile(selectedLocalizedSprayingIndex, false);
}

void usbManagerWidget::openDeleteDialog(deleteFileDialog* dialog, const QString& path)
{
    deletionTargetPath = path;
    applyBlur();
    connect(dialog, &deleteFileDialog::dialogWillClose, this, &usbManagerWidget::handleDialogWillClose);
    showOverlay(dialog, geometry());
}

void usbManagerWidget::deleteConfigurationFile(int configurationFileIndexToDelete)
{
    qDebug() << " \n usbManagerWidget::deleteConfigurationFile() | index :" << configurationFileIndexToDelete;
    if (configurationFileIndexToDelete < 0 ||
        configurationFileIndexToDelete >= configurationFileInfoList.size())
        return;
    const configurationFileInfoStruct record = configurationFileInfoList.at(configurationFileIndexToDelete);
    auto* dialog = new deleteFileDialog(record, configurationFileIndexToDelete, geometry());
    connect(dialog, &deleteFileDialog::deleteConfigurationFile, this,
            &usbManagerWidget::handleDeleteConfigurationFile);
    openDeleteDialog(dialog, recordPath(record));
}

void usbManagerWidget::deleteUpdateFile(int updateFileIndexToDelete)
{
    qDebug() << " \n usbManagerWidget::deleteUpdateFile() | index :" << updateFileIndexToDelete;
    if (updateFileIndexToDelete < 0 || updateFileIndexToDelete >= updateFileInfoList.size())
        return;
    const updateFileInfoStruct record = updateFileInfoList.at(updateFileIndexToDelete);
    auto* dialog = new deleteFileDialog(record, updateFileIndexToDelete, geometry());
    connect(dialog, &deleteFileDialog::deleteUpdateFile, this, &usbManagerWidget::handleDeleteUpdateFile);
    openDeleteDialog(dialog, recordPath(record));
}

void usbManagerWidget::deleteQmfFile(int qmfFileIndexToDelete)
{
    qDebug() << " \n usbManagerWidget::deleteQmfFile() | index :" << qmfFileIndexToDelete;
    if (qmfFileIndexToDelete < 0 || qmfFileIndexToDelete >= qmfFileInfoList.size())
        return;
    const qmfFileInfoStruct record = qmfFileInfoList.at(qmfFileIndexToDelete);
    auto* dialog = new deleteFileDialog(record, qmfFileIndexToDelete, geometry());
    connect(dialog, &deleteFileDialog::deleteQmfFile, this, &usbManagerWidget::handleDeleteQmfFile);
    openDeleteDialog(dialog, recordPath(record));
}

void usbManagerWidget::deleteShpFile(int shpFileIndexToDelete, bool isModulationFile)
{
    qDebug() << " \n usbManagerWidget::deleteShpFile() | index :" << shpFileIndexToDelete
             << "| isModulationFile :" << isModulationFile;
    const QList<QFileInfo>& sets = isModulationFile ? shpFileInfoList : localizedSprayingFileInfoList;
    if (shpFileIndexToDelete < 0 || shpFileIndexToDelete >= sets.size())
        return;
    const QFileInfo shpFile = sets.at(shpFileIndexToDelete);
    auto* dialog = new deleteFileDialog(shpFile, shpFileIndexToDelete, isModulationFile, geometry());
    connect(dialog, &deleteFileDialog::deleteShpFile, this, &usbManagerWidget::handleDeleteShpFile);
    openDeleteDialog(dialog, recordPath(shpFile));
}

template <typename Record>
QString usbManagerWidget::deletionTarget(const QList<Record>& records, int index, const char* handler)
{
    const QString expected = deletionTargetPath;
    // One answer per question.
    deletionTargetPath.clear();
    if (index < 0 || index >= records.size() || expected.isEmpty() ||
        !stickListingRules::sameStickPath(recordPath(records.at(index)), expected)) {
        qDebug().nospace() << " \n usbManagerWidget::" << handler << " | row " << index
                           << " no longer stands for " << expected << " : nothing removed";
        return QString();
    }
    return recordPath(records.at(index));
}

void usbManagerWidget::handleDeleteUpdateFile(int updateFileIndexToDelete)
{
    qDebug() << " \n usbManagerWidget::handleDeleteUpdateFile() | index :" << updateFileIndexToDelete;
    const QString path =
        deletionTarget(updateFileInfoList, updateFileIndexToDelete, "handleDeleteUpdateFile()");
    if (!path.isEmpty())
        removeOrLog("handleDeleteUpdateFile()", path);
}

void usbManagerWidget::handleDeleteConfigurationFile(int configurationFileIndexToDelete)
{
    qDebug() << " \n usbManagerWidget::handleDeleteConfigurationFile() | index :"
             << configurationFileIndexToDelete;
    const QString path = deletionTarget(configurationFileInfoList, configurationFileIndexToDelete,
                                        "handleDeleteConfigurationFile()");
    if (!path.isEmpty())
        removeOrLog("handleDeleteConfigurationFile()", path);
}

void usbManagerWidget::handleDeleteQmfFile(int qmfFileIndexToDelete)
{
    qDebug() << " \n usbManagerWidget::handleDeleteQmfFile() | index :" << qmfFileIndexToDelete;
    const QString path = deletionTarget(qmfFileInfoList, qmfFileIndexToDelete, "handleDeleteQmfFile()");
    if (!path.isEmpty())
        removeOrLog("handleDeleteQmfFile()", path);
}

void usbManagerWidget::handleDeleteShpFile(int shpFileIndexToDelete, bool isDoseModulation)
{
    qDebug() << " \n usbManagerWidget::handleDeleteShpFile() | index :" << shpFileIndexToDelete
             << "| isDoseModulation :" << isDoseModulation;
    const QString shpPath = deletionTarget(isDoseModulation ? shpFileInfoList : localizedSprayingFileInfoList,
                                           shpFileIndexToDelete, "handleDeleteShpFile()");
    if (shpPath.isEmpty())
        return;
    removeFromStick(shpPath);
    // The companions are named from the file name only; "FIELD.SHP" names no companion.
    for (const QString& extension : {QStringLiteral(".shx"), QStringLiteral(".dbf")}) {
        const QString companion = stickListingRules::shapeCompanionPath(shpPath, extension);
        if (companion != shpPath &&
            nativeFileSystem::fileStatus(companion).kind != nativeFileSystem::EntryKind::Missing)
            removeFromStick(companion);
    }
}
