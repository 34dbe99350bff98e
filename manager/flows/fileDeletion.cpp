/*
 * Deletes the file behind a tab's selected row once the user confirms it. deleteButtonPressed
 * opens a question for each tab with a selection; askToDelete remembers the row's path in
 * deletionTargetPath, and the dialog's answer signal calls the matching handler with the row
 * index. deletionTarget removes nothing unless that row still names the remembered path, and
 * clears it so each question gets one answer. A shape file also takes its .shx and .dbf companions
 * with it.
 */
#include "manager/flows/fileDeletion.h"

#include "app/logCategories.h"
#include "manager/dialogs/deleteFileDialog.h"
#include "manager/rules/stickLayout.h"
#include "manager/rules/stickListingRules.h"
#include "manager/tabs/fileTabs.h"
#include "platform/nativeFileSystem.h"

#include <QFileInfo>

namespace {
// A failed removal is only logged under the handler's name; the caller goes on.
void removeOrLog(const stickFileSystem& stick, const char* handler, const QString& path)
{
    if (!stick.removeFile(path))
        qCDebug(lcManager).nospace() << " \n usbManagerWidget::" << handler
                                     << " | could not remove : " << path;
}
} // namespace

fileDeletion::fileDeletion(const fileTabs& tabs, const stickLayout& stick, host& owner, QObject* parent)
    : QObject(parent), tabModel(tabs), layout(stick), window(owner)
{
}

void fileDeletion::deleteButtonPressed()
{
    qCDebug(lcManager) << " \n usbManagerWidget::deleteButtonPressed()";
    // selected() gives -1 when the tab has no selected row; each tab with a selection gets its own
    // question, in this order.
    if (tabModel.configurationTab.selected() != -1)
        deleteConfigurationFile(tabModel.configurationTab.selected());
    if (tabModel.updateTab.selected() != -1)
        deleteUpdateFile(tabModel.updateTab.selected());
    if (tabModel.qmfTab.selected() != -1)
        deleteQmfFile(tabModel.qmfTab.selected());
    if (tabModel.shpTab.selected() != -1)
        deleteShpFile(tabModel.shpTab.selected(), true);
    if (tabModel.localizedSprayingTab.selected() != -1)
        deleteShpFile(tabModel.localizedSprayingTab.selected(), false);
}

template <typename Record, typename Answer, typename Handler, typename... Kind>
void fileDeletion::askToDelete(const QList<Record>& records, int index, Answer answer, Handler handler,
                               Kind... kind)
{
    // An out-of-range row opens no question and leaves deletionTargetPath as it was.
    if (index < 0 || index >= records.size())
        return;
    const Record record = records.at(index);
    // The kind pack adds the dialog's extra arguments; only the shape tabs pass one, the
    // dose-modulation flag.
    auto* dialog = new deleteFileDialog(record, index, kind..., window.managerGeometry());
    connect(dialog, answer, this, handler);
    // Remembered for the answer, which comes back later with only a row index.
    deletionTargetPath = recordPath(record);
    window.showDeleteQuestion(dialog);
}

void fileDeletion::deleteConfigurationFile(int configurationFileIndexToDelete)
{
    qCDebug(lcManager) << " \n usbManagerWidget::deleteConfigurationFile() | index :"
                       << configurationFileIndexToDelete;
    askToDelete(tabModel.configurationTab.records(), configurationFileIndexToDelete,
                &deleteFileDialog::deleteConfigurationFile, &fileDeletion::handleDeleteConfigurationFile);
}

void fileDeletion::deleteUpdateFile(int updateFileIndexToDelete)
{
    qCDebug(lcManager) << " \n usbManagerWidget::deleteUpdateFile() | index :" << updateFileIndexToDelete;
    askToDelete(tabModel.updateTab.records(), updateFileIndexToDelete, &deleteFileDialog::deleteUpdateFile,
                &fileDeletion::handleDeleteUpdateFile);
}

void fileDeletion::deleteQmfFile(int qmfFileIndexToDelete)
{
    qCDebug(lcManager) << " \n usbManagerWidget::deleteQmfFile() | index :" << qmfFileIndexToDelete;
    askToDelete(tabModel.qmfTab.records(), qmfFileIndexToDelete, &deleteFileDialog::deleteQmfFile,
                &fileDeletion::handleDeleteQmfFile);
}

void fileDeletion::deleteShpFile(int shpFileIndexToDelete, bool isModulationFile)
{
    qCDebug(lcManager) << " \n usbManagerWidget::deleteShpFile() | index :" << shpFileIndexToDelete
                       << "| isModulationFile :" << isModulationFile;
    askToDelete(isModulationFile ? tabModel.shpTab.records() : tabModel.localizedSprayingTab.records(),
                shpFileIndexToDelete, &deleteFileDialog::deleteShpFile, &fileDeletion::handleDeleteShpFile,
                isModulationFile);
}

template <typename Record>
QString fileDeletion::deletionTarget(const QList<Record>& records, int index, const char* handler)
{
    const QString expected = deletionTargetPath;
    // One answer per question.
    deletionTargetPath.clear();
    // Example: the question was for row 2, "A.qmf"; the listing changed meanwhile and row 2 is now
    // "B.qmf", so sameStickPath fails and nothing is removed. A second answer finds the path
    // cleared and removes nothing either.
    if (index < 0 || index >= records.size() || expected.isEmpty() ||
        !stickListingRules::sameStickPath(recordPath(records.at(index)), expected)) {
        qCDebug(lcManager).nospace() << " \n usbManagerWidget::" << handler << " | row " << index
                                     << " no longer stands for " << expected << " : nothing removed";
        return QString();
    }
    // The row's own path is returned, the one sameStickPath matched against the remembered path.
    return recordPath(records.at(index));
}

void fileDeletion::handleDeleteUpdateFile(int updateFileIndexToDelete)
{
    qCDebug(lcManager) << " \n usbManagerWidget::handleDeleteUpdateFile() | index :"
                       << updateFileIndexToDelete;
    const QString path =
        deletionTarget(tabModel.updateTab.records(), updateFileIndexToDelete, "handleDeleteUpdateFile()");
    // An empty path means the row check failed and was already logged.
    if (!path.isEmpty())
        removeOrLog(layout.stickFiles, "handleDeleteUpdateFile()", path);
}

void fileDeletion::handleDeleteConfigurationFile(int configurationFileIndexToDelete)
{
    qCDebug(lcManager) << " \n usbManagerWidget::handleDeleteConfigurationFile() | index :"
                       << configurationFileIndexToDelete;
    const QString path = deletionTarget(tabModel.configurationTab.records(), configurationFileIndexToDelete,
                                        "handleDeleteConfigurationFile()");
    if (!path.isEmpty())
        removeOrLog(layout.stickFiles, "handleDeleteConfigurationFile()", path);
}

void fileDeletion::handleDeleteQmfFile(int qmfFileIndexToDelete)
{
    qCDebug(lcManager) << " \n usbManagerWidget::handleDeleteQmfFile() | index :" << qmfFileIndexToDelete;
    const QString path =
        deletionTarget(tabModel.qmfTab.records(), qmfFileIndexToDelete, "handleDeleteQmfFile()");
    if (!path.isEmpty())
        removeOrLog(layout.stickFiles, "handleDeleteQmfFile()", path);
}

void fileDeletion::handleDeleteShpFile(int shpFileIndexToDelete, bool isDoseModulation)
{
    qCDebug(lcManager) << " \n usbManagerWidget::handleDeleteShpFile() | index :" << shpFileIndexToDelete
                       << "| isDoseModulation :" << isDoseModulation;
    const QString shpPath =
        deletionTarget(isDoseModulation ? tabModel.shpTab.records() : tabModel.localizedSprayingTab.records(),
                       shpFileIndexToDelete, "handleDeleteShpFile()");
    if (shpPath.isEmpty())
        return;
    // Unlike the other handlers, the result is not checked, and the companions are tried either
    // way.
    layout.stickFiles.removeFile(shpPath);
    // The companions are named from the file name only; "FIELD.SHP" names no companion.
    for (const QString& extension : {QStringLiteral(".shx"), QStringLiteral(".dbf")}) {
        const QString companion = stickListingRules::shapeCompanionPath(shpPath, extension);
        // Missing companions are skipped, so a set without its .dbf still loses its .shp and .shx.
        if (companion != shpPath &&
            nativeFileSystem::fileStatus(companion).kind != nativeFileSystem::EntryKind::Missing)
            layout.stickFiles.removeFile(companion);
    }
}
