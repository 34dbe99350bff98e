#pragma once

#include "support/byteNamedTemporaryDir.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A temporary folder named in TILLVANE_MEDIA_ROOTS for its lifetime: every folder made in it is a
// removable drive to the program. Optionally a stick is a real FAT image mounted there through
// FUSE. The destructor unmounts what it mounted and restores the variable.
class mediaRootFixture
{
public:
    mediaRootFixture();
    ~mediaRootFixture();
    mediaRootFixture(const mediaRootFixture&) = delete;
    mediaRootFixture& operator=(const mediaRootFixture&) = delete;

    bool isValid() const { return folder.isValid(); }
    QString path() const { return folder.path(); }

    // The stick's root as the drive layer lists it, ending in "/".
    QString rootOf(const QString& name) const;
    // Makes the stick folder with the given sub-folders ("sprayer", "shape" ...); returns its root.
    QString addStick(const QString& name, const QStringList& subFolders = QStringList());
    bool removeStick(const QString& name);

    // Why FAT sticks cannot be mounted here (no /dev/fuse, a tool missing), as a skip's reason
    // (testSkips.h); empty when they can.
    static QString fatStickUnavailable();
    // The skip's reason when a FAT stick did not mount although everything it needs is there.
    static QString mountRefused();
    // Makes "<name>.img" (a file in the media root, so no drive) with mkfs.vfat and mounts it with
    // fusefat as the stick <name>; returns the root, or empty on failure.
    QString mountFatStick(const QString& name, const QString& label, int kilobytes = 8192);
    QString imageOf(const QString& name) const;
    // Mounts a FAT stick of mountFatStick again, read-only, with what was written to it.
    bool remountFatStickReadOnly(const QString& name);
    // Unmounts a FAT stick of mountFatStick; its folder stays, as a plain stick.
    bool unmountFatStick(const QString& name);

    // Debian keeps the file-system tools in sbin, which may be missing from PATH.
    static QString findTool(const QString& name);
    // Runs a tool to its end with no input and its output discarded; true on exit code 0.
    static bool runTool(const QString& program, const QStringList& args);
    static bool isMountPoint(const QString& path);

private:
    byteNamedTemporaryDir folder;
    QByteArray previousRoots;
    bool hadRoots;
    QStringList mounted;
};
