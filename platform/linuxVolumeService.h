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
    int driveType(const QString& root) const override;
    bool volumeLabel(const QString& root, QString& label) const override;
    bool volumeSpace(const QString& root, quint64& freeBytesForCaller, quint64& totalBytes) const override;
    bool setVolumeLabel(const QString& root, const QString& label) override;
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
    static QString sysfsDevicePath(const mountEntry& mount);
    static bool isRemovableDevice(const QString& sysfsPath);
    static QString fuseFatImage(const mountEntry& mount);
    static void deviceLabel(const mountEntry& mount, QString& label);
    static bool setLabelThroughUDisks(const mountEntry& mount, const QString& label, bool& managed);
    static bool setLabelWithTool(const mountEntry& mount, const QString& label);

    mutable QMutex tableLock;
    mutable int tableFd = -1;
    mutable mountTable table;
};
