#pragma once

#include "platform/fuseFatImages.h"
#include "platform/mountTable.h"
#include "platform/mountTableWatch.h"
#include "platform/volumeService.h"

#include <QMutex>

#include <optional>

// Drives on Linux: the mounted file systems, plus every folder directly inside a folder named in
// TILLVANE_MEDIA_ROOTS (":"-separated), which counts as a removable drive whether mounted or not.
// Which roots are candidate sticks is decided from text (the mount table, the media-root folders,
// sysfs); only a candidate's file system is ever touched, because any other mount may never answer
// (a dead network share, a stuck FUSE daemon) and would hold the caller in the kernel.
class linuxVolumeService : public volumeService
{
public:
    linuxVolumeService() = default;

    QStringList driveRoots() const override;
    bool mayBeRemovable(const QString& root) const override;
    int driveType(const QString& root) const override;
    bool volumeLabel(const QString& root, QString& label) const override;
    bool volumeSpace(const QString& root, quint64& freeBytesForCaller, quint64& totalBytes) const override;
    void setVolumeLabel(const QString& root, const QString& label, QObject* context,
                        std::function<void(bool)> done) override;
    QString deviceName(const QString& root) const override;
    QString fileSystemType(const QString& path) const override;

private:
    // The mount table, read again only when the kernel reports that it changed.
    mountTable mounts() const;
    std::optional<mountTable::entry> findMount(const QString& root) const;
    static QStringList mediaRootFolders();
    // From the text of the path alone: a name directly inside a media-root folder.
    static bool isMediaRootChild(const QString& root);
    static bool isFolder(const QString& path);
    // The root's own entry in its media root is a folder or a link, by the entry alone.
    static bool isListedMediaRootChild(const QString& root);
    // From the mount table and sysfs alone.
    int mountDriveType(const QString& root) const;
    static QString sysfsDevicePath(const mountTable::entry& mount);
    static bool isRemovableDevice(const QString& sysfsPath);
    static void deviceLabel(const mountTable::entry& mount, QString& label);

    mutable QMutex tableLock;
    mutable mountTableWatch watch; // guarded by tableLock
    mutable fuseFatImages fuseImages;
};
