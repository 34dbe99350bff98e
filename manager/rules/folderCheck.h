#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The name comparison of the stick watcher's folder checks: which files of a watched folder no
// row lists yet, and which claimant each of them goes to.
namespace folderCheck {

// What one check compares: the folder's names that match the patterns with the names of the tab's
// records, and the claimants that the new names go to, tested in order.
struct request
{
    QString folder;
    QStringList patterns;
    QStringList claimants;
    // The paths of the tab's records, in list order, as they were when the check began.
    QStringList listedPaths;
};

// The regular files of the folder whose names match one of the patterns (without regard to case),
// in the file system's order; links, folders and other kinds are left out.
QStringList stickNames(const QString& folder, const QStringList& patterns);

// The file name of each path, in order.
QStringList listedNames(const QStringList& paths);

// The stick names that are not listed, in the stick's order and each once; empty when both lists
// hold the same names in the same order, or when every stick name is listed.
QStringList newNames(const QStringList& stickNames, const QStringList& listedNames);

// The first of the extensions, tested in order and with case, that the name contains; empty when
// it contains none, and the name is then left alone.
QString claimantOf(const QString& name, const QStringList& extensions);

// What a file notice may stand for, by its path below the stick's root.
enum class noticeKind
{
    Configuration,
    Update,
    JobCollection,
    Licence,
    DoseModulation,
    LocalizedSpraying,
};

// The first of these that the path contains, with case: ".vrc" (an update file under
// "sprayer/version", else a configuration), ".qcf", ".quf", ".qmf", ".LIC"; and besides, a path
// that contains ".shp" is a shape set, of "shape/" or else of "localizedSpraying/".
QList<noticeKind> kindsOfNotice(const QString& pathOnStick);

} // namespace folderCheck
