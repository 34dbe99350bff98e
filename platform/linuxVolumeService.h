#pragma once

#include "platform/volumeService.h"

#include <optional>

// Drives on Linux: the mounted file systems, plus every folder directly inside a folder named in
// TILLVANE_MEDIA_ROOTS (":"-separated), which counts as a removable drive whether mounted or not.
class linuxVolumeService : public volumeService
{
public:
    QStringList driveRoots() const override;
    int driveType(const QString& root) const override;
    bool volumeLabel(const QString& root, QString& label) const override;
    bool currentFolderSpace(quint64& freeBytesForCaller, quint64& totalBytes) const override;
    bool setVolumeLabel(const QString& root, const QString& label) override;
    QString deviceName(const QString& root) const override;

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

    static QList<mountEntry> readMountTable();
    static std::optional<mountEntry> findMount(const QString& root);
    static QStringList mediaRootFolders();
    static bool isMediaRootChild(const QString& root);
    static QString sysfsDevicePath(const mountEntry& mount);
    static bool isRemovableDevice(const QString& sysfsPath);
    static QString fuseFatImage(const mountEntry& mount);
    static bool setLabelThroughUDisks(const mountEntry& mount, const QString& label, bool& managed);
    static bool setLabelWithTool(const mountEntry& mount, const QString& label);
};
