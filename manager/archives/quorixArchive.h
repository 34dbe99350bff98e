#pragma once

#include "workers/configurationFileInfoStruct.h"
#include "workers/updateFileInfoStruct.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// What the Quorix archives need that no window does: the archiver's command texts and argument
// lists, the extraction folders' names, the qcfInfo text of an export with its fingerprints, and
// the version text and records of a package.
namespace quorixArchive {

enum class ArchiveKind
{
    Export,  // ".qcf" in the stick's "sprayer/" folder, one layer
    Package, // ".quf" in the stick's root, gzip around tar
};

QString extensionOf(ArchiveKind kind);

// The file name with every occurrence of the kind's extension removed, compared with case:
// "field 3.qcf" gives "field 3", "x.qcf.qcf" gives "x", "My.QCF" stays "My.QCF".
QString extractionFolderName(const QString& archiveFileName, ArchiveKind kind);
// The same name made safe as one folder inside the temporary folder and in the archiver's output
// switch: "/", "\", "*" (the archiver's archive-name placeholder), double quotes (which would make
// the command text ambiguous to read back) and bytes that are not UTF-8 become "_"; a name that is
// empty, "." or ".." becomes "unnamed"; a name too long for a suffix is shortened.
QString usableFolderName(const QString& name);

// The file name after the last "/".
QString fileNameOf(const QString& path);
// The path with repeated "/" collapsed: the root check names E://upd.quf, the records E:/upd.quf.
QString stickPathOf(const QString& path);

// The command text of an unpacking step: the temporary folder, "7za e ", the archive and " -o" with
// the output folder, each of the two in double quotes. The second step of a package names the
// extraction folder as its archive. The text is for the log and for the chain's slots only.
QString unpackCommand(const QString& tempPath, const QString& archivePath, const QString& outputFolder);
// Reads a command text back into its archive and output folder, both whole. Since an output folder
// never holds a double quote, the last " -o\"" is the split, whatever the archive's name holds.
bool readUnpackCommand(const QString& command, QString* archivePath, QString* outputFolder);

// The launcher's arguments for an unpacking in which no file may grow past maxFileBytes. The
// launcher adds the overwrite, yes, empty-password and no-wildcard switches; "--" ends the
// switches, so no name is one.
QStringList unpackArguments(const QString& archivePath, const QString& outputFolder, qint64 maxFileBytes);

// The qcfInfo text of an export, read by its markers.
struct qcfInfoText
{
    QString serialNumber = QStringLiteral("810XXXXXXXX");
    int day = 1;
    int month = 1;
    int year = 2013;
    int hour = 17;
    int minute = 17;
    QStringList fileNames; // "F#" values, in order
    QStringList checks;    // "C#" values, in order
};

// A qcfInfo text larger than this is no controller's and is refused unread.
constexpr qint64 maxQcfInfoBytes = 1024 * 1024;

// The text as lines: a byte-order mark decides the encoding; without one, UTF-8 when the bytes are
// valid UTF-8, else Latin-1 (the 8-bit code page of the controller's side). Lines end at "\n" with
// an optional "\r" before it; the last line needs no end.
QStringList qcfInfoLines(const QByteArray& bytes);
qcfInfoText parseQcfInfo(const QByteArray& bytes);
// Local time, seconds 0; invalid when a part is out of range.
QDateTime exportDateOf(const qcfInfoText& text);
// Reads the first regular file matching "qcfInfo*" in the extraction folder into the record (serial
// and date) and checks every "F#" file's fingerprint against the "C#" value at its position, as
// exact text. False when there is no readable qcfInfo file (the record is then untouched), when a
// fingerprint differs, or when an "F#" line has no "C#" line at its position (a text cut short).
// "C#" lines beyond the "F#" lines are not used.
bool getQuorixConfigurationInfo(configurationFileInfoStruct& info, const QString& currentPath);

// SHA-1, MD5 and MD4 of the file's content, lower-case hex, joined in that order (104 characters);
// "none" when the path is no regular file (a link included) or cannot be read.
QString generateCRC(const QString& filePath);
// The fingerprint of the file that an "F#" value names inside the folder; "none" for a name that
// climbs out ("..", an absolute path) or passes through a link.
QString fingerprintInFolder(const QString& folder, const QString& name);

// "3_02_1.htm" gives "V3.02-1": every ".htm" removed (with case), the last "_" made "-", every other
// "_" made ".", and "V" in front.
QString versionTextOf(const QString& htmFileName);
// The version text of the first "*.htm" entry of the folder (links left out); empty when none.
QString packageVersionText(const QString& extractionFolder);

configurationFileInfoStruct exportRecord(const QString& archivePath);
// filePath is the package's own path on the stick, whatever its extraction folder was called.
updateFileInfoStruct packageRecord(const QString& archivePath, const QString& versionText);

} // namespace quorixArchive
