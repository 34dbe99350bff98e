#pragma once

#include <QString>

#include <sys/types.h>
#include <utility>

// Puts the process in a fresh folder of its own for the guard's lifetime and back where it was
// afterwards. The folder can be removed while the process stands in it, as happens when the
// folder a program was started from is deleted.
class currentFolderGuard
{
public:
    currentFolderGuard();
    ~currentFolderGuard();
    currentFolderGuard(const currentFolderGuard&) = delete;
    currentFolderGuard& operator=(const currentFolderGuard&) = delete;

    bool isValid() const { return entered; }
    QString path() const { return folder; }
    bool removeFolder();

    // Device and inode of a folder ("." is the current one, even once removed); {0, 0} when unknown.
    static std::pair<dev_t, ino_t> identityOf(const QString& path = QStringLiteral("."));

private:
    int previous = -1;
    QString folder;
    bool entered = false;
};
