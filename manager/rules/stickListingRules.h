#pragma once

#include "workers/qmfFileInfoStruct.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The rules by which the manager lists the stick, without a window: which entries of a folder
// count, how a job collection's name becomes its record, when a shape set is complete, and the
// texts of the tab captions and date cells. Names are handled by their bytes (platform/
// nativeFileSystem.h), so that a name that is not UTF-8 is listed and found again; every listing
// takes the stick root and lists nothing in a folder that lies below a symbolic link under it.
namespace stickListingRules {

enum class entryKinds
{
    Files,          // regular files only
    FilesAndFolders // what the listing of job collections and licence files takes
};

// The paths (folder, "/" and name) of the entries of folder whose names match one of the
// wildcards (without regard to case), of the given kinds, never a symbolic link; in the file
// system's order.
QStringList listEntries(const QString& root, const QString& folder, const QStringList& patterns,
                        entryKinds kinds);

// The companion of a ".shp" file: every ".shp" in the file name (compared with case) replaced by
// the extension; the folder is left as it is. "FIELD.SHP" keeps its own name.
QString shapeCompanionPath(const QString& shpPath, const QString& extension);
// The ".shp" paths of the folder whose ".shx" and ".dbf" companions both exist.
QStringList completeShapeSets(const QString& root, const QString& folder, entryKinds kinds);

// Completes a job collection's record from its file name: "filesCollection_" + serial + "_" +
// DDMMYYYY + "_" + HHMM + ".qmf". A name of fewer than three parts leaves the record unchanged.
void getQmfInfoFromFileName(qmfFileInfoStruct& info);
// The record of the job collection at path, with the export state texts for a sent and a not
// sent collection; false when its name gives no serial number, so that it is not listed.
bool jobCollectionRecord(const QString& path, const QString& sentText, const QString& notSentText,
                         qmfFileInfoStruct& record);
// The cells of a job collection's row: serial number, collection date, export state.
QStringList jobCollectionCells(const qmfFileInfoStruct& record);

// "|" breaks the caption's line, then a line with the template for none or one file, or for more
// than one, in which "#" becomes the count.
QString buildTabCaption(const QString& caption, int count, const QString& noneOrOneTemplate,
                        const QString& moreThanOneTemplate);

// "dd/MM/yyyy - hh:mm"; an invalid date gives an empty cell.
QString shortDateText(const QDateTime& dateTime);
// "dddd d MMMM yyyy, hh:mm" with the day and month names of the system locale; invalid: empty.
QString longDateText(const QDateTime& dateTime);
// The creation time the file system keeps for the path; where it keeps none, the last change.
QDateTime creationTime(const QString& path);

// Two stick paths name the same file: equal as text, "\" and "/" counting as one separator.
bool sameStickPath(const QString& a, const QString& b);
// The path as sameStickPath reads it: two paths name the same file when their keys are equal.
QString stickPathKey(const QString& path);

} // namespace stickListingRules
