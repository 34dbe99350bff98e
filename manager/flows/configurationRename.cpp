#include "manager/flows/configurationRename.h"

#include "app/logCategories.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/dialogs/editConfigurationNameDialog.h"
#include "manager/rules/stickLayout.h"
#include "manager/rules/stickListingRules.h"
#include "manager/tabs/fileTabs.h"
#include "platform/nativeFileSystem.h"
#include "widgets/configurationLineItem.h"
#include "widgets/customListView.h"

#include <QFileInfo>

#include <algorithm>

namespace {
// Whether the file is still there, as its folder lists it: a FUSE file system's kernel side may
// still answer for a file that its daemon has lost.
bool stillAt(const QString& path)
{
    if (nativeFileSystem::fileStatus(path).kind == nativeFileSystem::EntryKind::Missing)
        return false;
    bool listed = false;
    const QList<nativeFileSystem::entry> entries =
        nativeFileSystem::listFolder(QFileInfo(path).path(), QStringList(), &listed);
    if (!listed)
        return true; // nothing known against it
    const QString name = QFileInfo(path).fileName();
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&name](const nativeFileSystem::entry& found) { return found.name == name; });
}
} // namespace

configurationRename::configurationRename(fileTabs& tabs, const stickLayout& stick, volumeService& fileSystems,
                                         host& owner, QObject* parent)
    : QObject(parent), tabModel(tabs), layout(stick), volumes(fileSystems), window(owner)
{
}

void configurationRename::editConfigurationName()
{
    qCDebug(lcManager) << " \n usbManagerWidget::editConfigurationName()";
    const QList<configurationFileInfoStruct>& records = tabModel.configurationTab.records();
    const int index = tabModel.configurationTab.selected();
    if (index < 0 || index >= records.size())
        return;
    const QRect managerGeometry = window.managerGeometry();
    auto* dialog = new editConfigurationNameDialog(records.at(index), index, managerGeometry, volumes);
    connect(dialog, &editConfigurationNameDialog::configurationRenamed, this,
            &configurationRename::handleEditConfigurationName);
    window.showRenameQuestion(dialog);
}

void configurationRename::handleEditConfigurationName(
    int renamedConfigurationIndex, const QString& originalFilePath,
    const configurationFileInfoStruct& renamedConfigurationStruct)
{
    const QList<configurationFileInfoStruct>& records = tabModel.configurationTab.records();
    const QString newPath = renamedConfigurationStruct.configurationFilePath;
    qCDebug(lcManager) << " \n usbManagerWidget::handleEditConfigurationName() | index :"
                       << renamedConfigurationIndex << "| new path :" << newPath;
    // The watcher may have changed the list while the dialog was open: only the row that still
    // stands for the file asked about is renamed.
    const int index = renamedConfigurationIndex;
    if (index < 0 || index >= records.size() ||
        !stickListingRules::sameStickPath(records.at(index).configurationFilePath, originalFilePath)) {
        qCDebug(lcManager) << " row" << index << "no longer stands for" << originalFilePath
                           << ": nothing renamed";
        return;
    }
    // The new name stays beside the old one, in a folder that is no link (nor is its file watched
    // again through one).
    const QString folder = QFileInfo(originalFilePath).path();
    if (QFileInfo(newPath).path() != folder ||
        !nativeFileSystem::isLinkFreeBelow(selectedUsbDrivePath, folder)) {
        qCDebug(lcManager) << " the new path leaves the configuration's folder : nothing renamed";
        return;
    }

    window.unwatchStickFile(originalFilePath);
    // Set before the rename: its folder notice may be read as soon as the rename is done.
    window.renamingOnStick();
    if (!layout.stickFiles.rename(originalFilePath, newPath)) {
        window.renameRefused();
        // A FAT driver may lose the file in a rename it refuses, and no notice tells of it.
        if (!stillAt(originalFilePath)) {
            qCDebug(lcManager) << " the rename failed and the file is gone :" << originalFilePath;
            window.fileVanished(originalFilePath);
            return;
        }
        qCDebug(lcManager) << " the rename failed, the old name stays :" << originalFilePath;
        window.watchStickFile(originalFilePath);
        return;
    }

    configurationFileInfoStruct record = records.at(index);
    record.configurationFilePath = newPath;
    QStringList cells = tabModel.configurationTab.table()->lineItem(index)->getTexts();
    cells[1] = nativeFileSystem::displayName(QFileInfo(newPath).fileName());
    tabModel.configurationTab.replaceAt(index, record, cells);
    window.watchStickFile(newPath);
}
