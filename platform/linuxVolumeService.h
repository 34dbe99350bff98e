#pragma once

#include "platform/volumeService.h"

#include <QHash>
#include <QList>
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
    ~linuxVolumeService() override;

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
    struct mountEntry
    {
        QString mountPoint; // clean, without a trailing "/" (except "/" itself)
        QString source;
        QString fsType;
        QString deviceNumber; // "major:minor"
        QString superOptions;
        bool readOnly = false;
    };
    struct mountTable
    {
        QList<mountEntry> entries;
        QHash<QString, qsizetype> lastOnPoint; // the last mount on a point hides the ones below it
    };

    // The mount table, parsed again only when the kernel reports that it changed.
    mountTable mounts() const;
    std::optional<mountEntry> findMount(const QString& root) const;
    static mountTable parseMountTable(const QByteArray& text);
    static QStringList mediaRootFolders();
    // From the text of the path alone: a name directly inside a media-root folder.
    static bool isMediaRootChild(const QString& root);
    static bool isFolder(const QString& path);
    // The root's own entry in its media root is a folder or a link, by the entry alone.
    static bool isListedMediaRootChild(const QString& root);
    // From the mount table and sysfs alone.
    int mountDriveType(const QString& root) const;
    static QString sysfsDevicePath(const mountEntry& mount);
    static bool isRemovableDevice(const QString& sysfsPath);
    // The image a fusefat mount serves, found once per mount.
    QString fuseFatImage(const mountEntry& mount) const;
    static QString fuseImageKey(const mountEntry& mount);
    static QString findFuseFatImage(const mountEntry& mount);
    static void deviceLabel(const mountEntry& mount, QString& label);

    mutable QMutex tableLock;
    mutable int tableFd = -1;
    mutable mountTable table;
    mutable QHash<QString, QString> fuseImages; // by fuseImageKey(), guarded by tableLock
};
