#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

// The volume services the drive screens need, in the shape the Windows volume calls had: roots
// that end in "/", a drive type, a label read and set with a flag, and the space of the volume of
// a root. One implementation per platform stands behind instance().
//
// driveRoots(), mayBeRemovable() and deviceName() decide from text and touch no volume, so the GUI
// thread may call them. driveType(), volumeLabel() and volumeSpace() touch the volume of the root,
// which may never answer: they belong on the volume's lane (platform/volumeLane).
class volumeService
{
public:
    // The values of the Windows drive types; only removable drives get a card.
    enum DriveType
    {
        UnknownDrive = 0,
        NoRootDir = 1,
        RemovableDrive = 2,
        FixedDrive = 3,
        RemoteDrive = 4,
        OpticalDrive = 5,
        RamDisk = 6
    };

    virtual ~volumeService();

    static volumeService& instance();

    // Every drive root, each ending in "/", in a stable order.
    virtual QStringList driveRoots() const = 0;
    // Whether root may be a removable drive, from text alone: only then is driveType worth asking.
    virtual bool mayBeRemovable(const QString& root) const = 0;
    // One of DriveType; NoRootDir for a path that is not a known root.
    virtual int driveType(const QString& root) const = 0;
    // The volume label of a root (untrimmed, may be empty); false when it cannot be read.
    virtual bool volumeLabel(const QString& root, QString& label) const = 0;
    // volumeLabel() as a value, for a call on the volume's lane: nothing when it cannot be read.
    std::optional<QString> labelOf(const QString& root) const;
    // Space of the volume that holds the folder root; the process's current folder stays as it is,
    // so that nothing of the process holds the volume. False when root is no folder.
    virtual bool volumeSpace(const QString& root, quint64& freeBytesForCaller, quint64& totalBytes) const = 0;
    // Sets the label without holding the caller: done(true) once the label is set and reads back as
    // given, done(false) when it could not be set or reads back otherwise. done is called once, from
    // the event loop (never before this returns), unless context has gone by then. An empty label
    // removes the label.
    virtual void setVolumeLabel(const QString& root, const QString& label, QObject* context,
                                std::function<void(bool)> done) = 0;
    // The short name a user knows the device by ("sdb1"); never empty.
    virtual QString deviceName(const QString& root) const = 0;
    // The type of the file system that holds the path ("vfat", "fuse.fusefat" ...), read from the
    // system's tables without touching that file system; empty when none is known.
    virtual QString fileSystemType(const QString& path) const = 0;

protected:
    volumeService() = default;
    volumeService(const volumeService&) = delete;
    volumeService& operator=(const volumeService&) = delete;
};
