// Deleting the selected file after the overlay's question. The handlers only remove files: the
// row goes when the watcher reports the removal.
#include "manager/usbManagerWidget.h"

#include "manager/deleteFileDialog.h"
#include "manager/stickListingRules.h"
#include "platform/nativeFileSystem.h"

#include <QDebug>
#include <QFileInfo>

namespace {
void removeOrLog(const stickFileSystem& stick, const char* handler, const QString& path)
{
    if (!stick.removeFile(path))
        qDebug().nospace() << " \n usbManagerWidget::" << handler << " | could not remove : " << path;
}
} // namespace

void usbManagerWidget::deleteButtonPressed()
{
    qDebug() << " \n usbManagerWidget::deleteButtonPressed()";
    if (selectedConfigurationIndex() != -1)
        deleteConfigurationFile(selectedConfigurationIndex());
    if (selectedUpdateIndex() != -1)
        deleteUpdateFile(selectedUpdateIndex());
    if (selectedQmfIndex() != -1)
        deleteQmfFile(selectedQmfIndex());
    if (selectedShpIndex() != -1)
        deleteShpFile(selectedShpIndex(), true);
    if (selectedLocalizedSprayingIndex() != -1)
        deleteShpFile(selectedLocalizedSprayingIndex(), false);
}

template <typename Record, typename Answer, typename Handler, typename... Kind>
void usbManagerWidget::askToDelete(const QList<Record>& records, int index, Answer answer, Handler handler,
                                   Kind... kind)
{
    if (index < 0 || index >= records.size())
        return;
    const Record record = records.at(index);
    auto* dialog = new deleteFileDialog(record, index, kind..., geometry());
    connect(dialog, answer, this, handler);
    deletionTargetPath = recordPath(record);
    applyBlur();
    connect(dialog, &deleteFileDialog::dialogWillClose, this, &usbManagerWidget::handleDialogWillClose);
    showOverlay(dialog);
}

void usbManagerWidget::deleteConfigurationFile(int configurationFileIndexToDelete)
{
    qDebug() << " \n usbManagerWidget::deleteConfigurationFile() | index :" << configurationFileIndexToDelete;
    askToDelete(configurationFileInfoList(), configurationFileIndexToDelete,
                &deleteFileDialog::deleteConfigurationFile, &usbManagerWidget::handleDeleteConfigurationFile);
}

void usbManagerWidget::deleteUpdateFile(int updateFileIndexToDelete)
{
    qDebug() << " \n usbManagerWidget::deleteUpdateFile() | index :" << updateFileIndexToDelete;
    askToDelete(updateFileInfoList(), updateFileIndexToDelete, &deleteFileDialog::deleteUpdateFile,
                &usbManagerWidget::handleDeleteUpdateFile);
}

void usbManagerWidget::deleteQmfFile(int qmfFileIndexToDelete)
{
    qDebug() << " \n usbManagerWidget::deleteQmfFile() | index :" << qmfFileIndexToDelete;
    askToDelete(qmfFileInfoList(), qmfFileIndexToDelete, &deleteFileDialog::deleteQmfFile,
                &usbManagerWidget::handleDeleteQmfFile);
}

void usbManagerWidget::deleteShpFile(int shpFileIndexToDelete, bool isModulationFile)
{
    qDebug() << " \n usbManagerWidget::deleteShpFile() | index :" << shpFileIndexToDelete
             << "| isModulationFile :" << isModulationFile;
    askToDelete(isModulationFile ? shpFileInfoList() : localizedSprayingFileInfoList(), shpFileIndexToDelete,
                &deleteFileDialog::deleteShpFile, &usbManagerWidget::handleDeleteShpFile, isModulationFile);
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
        deletionTarget(updateFileInfoList(), updateFileIndexToDelete, "handleDeleteUpdateFile()");
    if (!path.isEmpty())
        removeOrLog(layout.stickFiles, "handleDeleteUpdateFile()", path);
}

void usbManagerWidget::handleDeleteConfigurationFile(int configurationFileIndexToDelete)
{
    qDebug() << " \n usbManagerWidget::handleDeleteConfigurationFile() | index :"
             << configurationFileIndexToDelete;
    const QString path = deletionTarget(configurationFileInfoList(), configurationFileIndexToDelete,
                                        "handleDeleteConfigurationFile()");
    if (!path.isEmpty())
        removeOrLog(layout.stickFiles, "handleDeleteConfigurationFile()", path);
}

void usbManagerWidget::handleDeleteQmfFile(int qmfFileIndexToDelete)
{
    qDebug() << " \n usbManagerWidget::handleDeleteQmfFile() | index :" << qmfFileIndexToDelete;
    const QString path = deletionTarget(qmfFileInfoList(), qmfFileIndexToDelete, "handleDeleteQmfFile()");
    if (!path.isEmpty())
        removeOrLog(layout.stickFiles, "handleDeleteQmfFile()", path);
}

void usbManagerWidget::handleDeleteShpFile(int shpFileIndexToDelete, bool isDoseModulation)
{
    qDebug() << " \n usbManagerWidget::handleDeleteShpFile() | index :" << shpFileIndexToDelete
             << "| isDoseModulation :" << isDoseModulation;
    const QString shpPath =
        deletionTarget(isDoseModulation ? shpFileInfoList() : localizedSprayingFileInfoList(),
                       shpFileIndexToDelete, "handleDeleteShpFile()");
    if (shpPath.isEmpty())
        return;
    layout.stickFiles.removeFile(shpPath);
    // The companions are named from the file name only; "FIELD.SHP" names no companion.
    for (const QString& extension : {QStringLiteral(".shx"), QStringLiteral(".dbf")}) {
        const QString companion = stickListingRules::shapeCompanionPath(shpPath, extension);
        if (companion != shpPath &&
            nativeFileSystem::fileStatus(companion).kind != nativeFileSystem::EntryKind::Missing)
            layout.stickFiles.removeFile(companion);
    }
}
