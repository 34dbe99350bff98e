#pragma once

#include "workers/configurationFileInfoStruct.h"

#include <QObject>
#include <QRect>

class editConfigurationNameDialog;
class fileTabs;
struct stickLayout;
class volumeService;

// Renaming the selected configuration: the dialog checks the name, the rename moves the file and
// then the row and the watch to the new path. The dialog and the watcher are the window's.
class configurationRename : public QObject
{
    Q_OBJECT
public:
    // What the rename asks of the window whose configurations it renames.
    class host
    {
    public:
        virtual QRect managerGeometry() const = 0;
        virtual void showRenameQuestion(editConfigurationNameDialog* dialog) = 0;
        virtual void watchStickFile(const QString& path) = 0;
        virtual void unwatchStickFile(const QString& path) = 0;
        // Called right before the window's own rename, whose folder notice is then not news.
        virtual void renamingOnStick() = 0;
        // The rename was refused: the next folder notice is news again.
        virtual void renameRefused() = 0;
        // The file went without a notice: the window drops it as the watcher would.
        virtual void fileVanished(const QString& path) = 0;

    protected:
        virtual ~host() = default;
    };

    // The dialog asks volumes which file system holds the file (FAT refuses more names).
    configurationRename(fileTabs& tabs, const stickLayout& layout, volumeService& volumes, host& owner,
                        QObject* parent = nullptr);

    // The dialog for the selected configuration; nothing without one.
    void editConfigurationName();
    void handleEditConfigurationName(int renamedConfigurationIndex, const QString& originalFilePath,
                                     const configurationFileInfoStruct& renamedConfigurationStruct);

private:
    fileTabs& tabModel;
    const stickLayout& layout;
    volumeService& volumes;
    host& window;
};
