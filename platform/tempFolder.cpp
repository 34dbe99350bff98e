/*
 * Gives each user their own temporary folder and checks it with lstat, so that a link, a
 * non-folder or another user's folder at that name is refused rather than followed. ensure()
 * checks the name first, creates the folder only when it is missing, then checks it again.
 */
#include "platform/tempFolder.h"

#include "app/logCategories.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace tempFolder {

namespace {
// lstat and mkdir want the folder itself, not "folder/".
QString withoutTrailingSlash(QString path)
{
    // Stops at one character so that "/" stays "/"; "/tmp/x//" becomes "/tmp/x".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

QString path()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir())
        return QDir(runtimeDir).absolutePath() + QStringLiteral("/TillvaneTemp/");
    return QDir::tempPath() + QStringLiteral("/TillvaneTemp-%1/").arg(getuid());
}

bool isSafeToUse(const QString& folderPath)
{
    const QString p = withoutTrailingSlash(folderPath);
    struct stat st;
    // A path that lstat cannot read counts as usable; ensure() then tries mkdir, which fails if
    // something is there after all.
    if (lstat(QFile::encodeName(p).constData(), &st) != 0)
        return true;
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        qCDebug(lcPlatform) << " tempFolder::isSafeToUse() | refusing" << folderPath;
        return false;
    }
    return true;
}

bool ensure(const QString& folderPath)
{
    if (!isSafeToUse(folderPath))
        return false;
    const QString p = withoutTrailingSlash(folderPath);
    if (QFileInfo(p).isDir())
        return true;
    if (mkdir(QFile::encodeName(p).constData(), 0700) != 0) {
        qCDebug(lcPlatform) << " tempFolder::ensure() | cannot create" << folderPath;
        return false;
    }
    // The new entry's kind and owner are confirmed by lstat rather than assumed from mkdir's
    // success.
    return isSafeToUse(folderPath);
}

} // namespace tempFolder
