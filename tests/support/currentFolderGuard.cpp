/*
 * Keeps a descriptor of the folder the process stood in, then makes a fresh folder under the
 * temporary path and enters it. The destructor goes back through the descriptor, which works even
 * when the old path no longer leads there, and removes the fresh folder with anything left in it.
 */
#include "currentFolderGuard.h"

#include "support/byteNamedFiles.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

currentFolderGuard::currentFolderGuard()
{
    previous = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/currentFolder-XXXXXX"));
    // On failure folder stays empty and entered false, so isValid is false and the destructor
    // removes nothing.
    if (previous < 0 || !::mkdtemp(name.data()))
        return;
    folder = QFile::decodeName(name);
    entered = ::chdir(name.constData()) == 0;
}

currentFolderGuard::~currentFolderGuard()
{
    if (previous >= 0) {
        if (::fchdir(previous) != 0)
            qFatal("currentFolderGuard: cannot go back to the previous folder");
        ::close(previous);
    }
    // With what the test left in it, whatever the names.
    if (!folder.isEmpty()) {
        byteNamedFiles::removeContent(folder);
        ::rmdir(QFile::encodeName(folder).constData());
    }
}

bool currentFolderGuard::removeFolder()
{
    return entered && ::rmdir(QFile::encodeName(folder).constData()) == 0;
}

std::pair<dev_t, ino_t> currentFolderGuard::identityOf(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {0, 0};
    return {status.st_dev, status.st_ino};
}
