/*
 * Helpers for a folder check and for sorting watcher notices, with no window involved. The names
 * of a folder's regular files are compared with the file names of the listed paths, and the
 * difference is what a check takes up. Extensions and folder names, matched as substrings, decide
 * which claimant a file belongs to and what kinds a notice concerns.
 */
#include "manager/rules/folderCheck.h"

#include "manager/archives/quorixArchive.h"
#include "platform/nativeFileSystem.h"

#include <QSet>

namespace folderCheck {

QStringList stickNames(const QString& folder, const QStringList& patterns)
{
    QStringList names;
    for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(folder, patterns))
        if (e.kind == nativeFileSystem::EntryKind::File)
            names << e.name;
    return names;
}

QStringList listedNames(const QStringList& paths)
{
    QStringList names;
    names.reserve(paths.size());
    for (const QString& path : paths)
        names << quorixArchive::fileNameOf(path);
    return names;
}

// Equal lists, in the same order, return nothing at once. Otherwise the stick's order is kept and
// repeats are dropped: stick {a, b, a, c} against listed {b} gives {a, c}.
QStringList newNames(const QStringList& stickNames, const QStringList& listedNames)
{
    if (stickNames == listedNames)
        return QStringList();
    QSet<QString> seen(listedNames.cbegin(), listedNames.cend());
    QStringList added;
    for (const QString& name : stickNames) {
        if (seen.contains(name))
            continue;
        seen.insert(name);
        added << name;
    }
    return added;
}

// The first extension found anywhere in the name wins, case-sensitively. With {".qcf", ".quf"},
// "x.quf.tmp" gives ".quf"; no match gives an empty string.
QString claimantOf(const QString& name, const QStringList& extensions)
{
    for (const QString& extension : extensions)
        if (name.contains(extension, Qt::CaseSensitive))
            return extension;
    return QString();
}

// A path yields at most two kinds: one from the first extension that matches in the chain, plus
// one more for ".shp". For example, "sprayer/version/A.VRC" gives Update, and "shape/b.shp" gives
// DoseModulation.
QList<noticeKind> kindsOfNotice(const QString& pathOnStick)
{
    const auto holds = [&pathOnStick](const char* text) {
        return pathOnStick.contains(QLatin1String(text), Qt::CaseSensitive);
    };
    // The listings take extensions in any case, so a notice must too, or a gone "X.SHP" keeps
    // its row; the folders are the layout's own names.
    const auto holdsExtension = [&pathOnStick](const char* text) {
        return pathOnStick.contains(QLatin1String(text), Qt::CaseInsensitive);
    };
    QList<noticeKind> kinds;
    if (holdsExtension(".vrc"))
        kinds << (holds("sprayer/version") ? noticeKind::Update : noticeKind::Configuration);
    else if (holdsExtension(".qcf"))
        kinds << noticeKind::Configuration;
    else if (holdsExtension(".quf"))
        kinds << noticeKind::Update;
    else if (holdsExtension(".qmf"))
        kinds << noticeKind::JobCollection;
    else if (holdsExtension(".LIC"))
        kinds << noticeKind::Licence;
    if (holdsExtension(".shp"))
        kinds << (holds("shape/") ? noticeKind::DoseModulation : noticeKind::LocalizedSpraying);
    return kinds;
}

} // namespace folderCheck
