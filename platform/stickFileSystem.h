#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Every write, removal and rename on a stick, kept below the stick's root. Each call opens the
// root, walks down one folder at a time without following a symbolic link, and works relative to
// the last folder it opened: a link anywhere between the root and the path, even one swapped in
// while the call runs, cannot lead it off the stick. A path outside the root, or with a "." or
// ".." in it, is refused. Names travel by their bytes (nativeFileSystem::encodeName).
//
// It holds nothing but the root, so any thread may call it, several at once. Every call is
// synchronous and touches the stick: keep it off the GUI thread where the stick may not answer.
class stickFileSystem
{
public:
    // The root as the drive layer gives it ("/media/user/STICK/"); the root itself may lie
    // behind links, only what is below it may not.
    explicit stickFileSystem(QString root);

    const QString& root() const { return rootPath; }

    // Makes the folder and the missing ones above it, as mkpath does; true when it exists
    // afterwards as a folder.
    bool makeFolders(const QString& folder, uint mode = 0755) const;

    // Copies source (a regular file, which need not be on the stick; read through a link if it is
    // one) into a new file at target. The copy is written under a hidden name of its own,
    // ".tillvane-XXXXXXXX.part", beside target and takes target's name only once it is whole and
    // on the medium: never over an existing name, never through a link. A copy that fails
    // part-way (medium full or gone), whose source changes size while it is read, or for which
    // stopRequested answers true (asked between blocks) is a failure and leaves nothing behind.
    bool copyAsNew(const QString& source, const QString& target,
                   const std::function<bool()>& stopRequested = {}) const;

    // Unlinks a file or a link (the link itself, never what it points to); never a folder.
    bool removeFile(const QString& path) const;

    // Renames without replacing: fails when the new name is taken.
    bool rename(const QString& from, const QString& to) const;

    // Removes what interrupted copies left in the folders: regular files with one link whose names
    // are exactly those of isLeftoverName. A folder reached through a link is not looked into.
    // Returns how many went.
    int removeLeftovers(const QStringList& folders) const;

    // The hidden name of a copy under way: ".tillvane-" then eight lower-case hex digits, ".part".
    static bool isLeftoverName(const QString& name);

private:
    QString rootPath;
};
