/*
 * Helpers of the upload: the time estimate and its text, the .hash companion's name, content and
 * local file, the progress bar's scale, and the TRANSFERED_ marker in job paths. Only
 * hashFileContent and writeHashFile touch files, and each reports a failure as an empty result.
 */
#include "manager/upload/ftpUploadRules.h"

#include "app/logCategories.h"
#include "platform/nativeFileSystem.h"
#include "platform/tempFolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace ftpUploadRules {

namespace {
const QLatin1String transferedPrefix("TRANSFERED_");

QString twoDigits(qint64 value)
{
    // Zero-padded to two places, so 5 gives 05.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

qint64 remainingMilliseconds(qint64 elapsedMs, qint64 sentBytes, qint64 totalBytes)
{
    // Guards the division below: a sent count of 0 would divide by zero.
    if (sentBytes <= 0 || totalBytes < sentBytes)
        return -1;
    // Doubles keep the product from overflowing: 4000 ms elapsed with 1000 of 3000 bytes sent
    // gives 4000 x 2000 / 1000 = 8000 ms.
    return qint64(double(elapsedMs) * double(totalBytes - sentBytes) / double(sentBytes));
}

QString remainingTimeText(qint64 remainingMs, const QString& secondsRemainingText)
{
    if (remainingMs < 0)
        return QString();
    // The modulo drops whole hours: 3725000 ms (1 h 2 min 5 s) gives minutes 2 and seconds 5, so
    // "2 mins 05".
    const qint64 minutes = (remainingMs % 3600000) / 60000;
    const qint64 seconds = (remainingMs % 60000) / 1000;
    if (minutes == 0)
        return QString::number(seconds) + secondsRemainingText;
    if (minutes == 1)
        return QLatin1String("1 min ") + twoDigits(seconds) + secondsRemainingText;
    return QString::number(minutes) + QLatin1String(" mins ") + twoDigits(seconds) + secondsRemainingText;
}

QString hashFileName(const QString& qmfFilePath)
{
    const QString name = QFileInfo(qmfFilePath).fileName();
    // The first dot counts, so a.b.qmf gives a.hash; a name without a dot simply gains .hash.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.left(dot)) + QLatin1String(".hash");
}

QByteArray hashFileContent(const QString& qmfFilePath, const std::atomic<bool>* stop)
{
    QFile file;
    if (!nativeFileSystem::openFile(file, qmfFilePath, QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Read in 1 MiB blocks, so memory stays bounded and the stop flag is checked once per block.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        if (stop && stop->load())
            return QByteArray();
        const qint64 got = file.read(block.data(), block.size());
        // A read error drops the partial digest instead of returning a wrong one.
        if (got < 0)
            return QByteArray();
        if (got == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), got));
    }
    return hash.result().toHex();
}

QString writeHashFile(const QString& qmfFilePath, const QString& folder)
{
    return writeHashFile(qmfFilePath, folder, hashFileContent(qmfFilePath));
}

QString writeHashFile(const QString& qmfFilePath, const QString& folder, const QByteArray& content)
{
    // An empty digest means the source could not be read or the read was stopped, so nothing is
    // written.
    if (content.isEmpty() || !tempFolder::ensure(folder)) {
        qCDebug(lcManager) << " \n ftpUploadRules::writeHashFile() | Failed to create hashFile. | source :"
                           << qmfFilePath;
        return QString();
    }
    const QString path = nativeFileSystem::joined(folder, hashFileName(qmfFilePath));
    QFile file;
    // Counts as written only when every byte went out and the flush succeeded; a short write is a
    // failure.
    const bool written = nativeFileSystem::openFile(file, path, QIODevice::WriteOnly) &&
                         file.write(content) == content.size() && file.flush();
    file.close();
    if (!written) {
        qCDebug(lcManager) << " \n ftpUploadRules::writeHashFile() | Failed to create hashFile. | path :"
                           << path;
        return QString();
    }
    return path;
}

barPosition progressBarPosition(qint64 sentBytes, qint64 totalBytes)
{
    constexpr qint64 largest = std::numeric_limits<int>::max();
    // A total of 5000000000 exceeds 2147483647, so scale is 2 + 1 = 3 and the maximum becomes
    // 1666666666.
    const qint64 scale = totalBytes > largest ? totalBytes / largest + 1 : 1;
    // sent is clamped into 0..total before scaling, and a negative total gives a maximum of 0.
    return {int(qBound<qint64>(0, sentBytes, totalBytes) / scale), int(qMax<qint64>(0, totalBytes) / scale)};
}

bool isTransfered(const QString& qmfFilePath)
{
    // The name, not the whole path: on Linux the stick's mount path is its label, which may
    // hold the prefix too.
    return QFileInfo(qmfFilePath).fileName().contains(transferedPrefix);
}

QString transferedPath(const QString& qmfFilePath, const QString& stickRoot)
{
    // An empty root would match everywhere, so it is treated as not found.
    const qsizetype at = stickRoot.isEmpty() ? -1 : qmfFilePath.lastIndexOf(stickRoot);
    if (at < 0)
        return QString();
    const qsizetype cut = at + stickRoot.size();
    // /media/X/job.qmf with root /media/X/ gives /media/X/TRANSFERED_job.qmf.
    return qmfFilePath.left(cut) + transferedPrefix + qmfFilePath.mid(cut);
}

} // namespace ftpUploadRules
