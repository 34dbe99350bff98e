#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// The rules of the job-collection upload that need no window.
namespace ftpUploadRules {

// The time still needed, in milliseconds, at the pace so far: elapsed x (total - sent) / sent,
// truncated. -1 when there is no estimate: nothing sent yet, or more sent than the total.
qint64 remainingMilliseconds(qint64 elapsedMs, qint64 sentBytes, qint64 totalBytes);

// "45 secs remaining", "1 min 05 secs remaining", "3 mins 40 secs remaining" (with the English
// suffix " secs remaining"); whole hours are not shown. Empty for a negative time (no estimate).
QString remainingTimeText(qint64 remainingMs, const QString& secondsRemainingText);

// The companion of a job collection: its file name up to the first "." with ".hash";
// filesCollection_123_28042021_0930.qmf gives filesCollection_123_28042021_0930.hash. It is
// also the companion's name on the server.
QString hashFileName(const QString& qmfFilePath);

// The SHA-1 of the file's whole content as 40 lower-case hex characters, nothing around them;
// empty when the file cannot be read, or when stop is set while it is read (checked between
// blocks, so that a large file on a slow stick can be given up at once).
QByteArray hashFileContent(const QString& qmfFilePath, const std::atomic<bool>* stop = nullptr);

// Writes the companion into the folder (the program's temporary folder, made when missing),
// replacing an earlier companion there but never following a link. Returns its path, or empty
// when it cannot be written. The working directory is never touched: a user's own file of that
// name stays as it was.
QString writeHashFile(const QString& qmfFilePath, const QString& folder);
// The same with a digest taken beforehand (hashFileContent); an empty digest is not written.
QString writeHashFile(const QString& qmfFilePath, const QString& folder, const QByteArray& digest);

// The progress bar's value and maximum for bytes sent of a total: the bytes themselves while the
// total fits the bar's int, both scaled down alike beyond.
struct barPosition
{
    int value = 0;
    int maximum = 0;
};
barPosition progressBarPosition(qint64 sentBytes, qint64 totalBytes);

// A job collection already sent carries the prefix in its file name.
bool isTransfered(const QString& qmfFilePath);
// The path after the upload: "TRANSFERED_" inserted right after the last occurrence of the
// stick's root. Empty when the path does not hold the root.
QString transferedPath(const QString& qmfFilePath, const QString& stickRoot);

} // namespace ftpUploadRules
