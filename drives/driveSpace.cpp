/*
 * Reads a volume's space through a volumeService and turns the figures into the text, ratio,
 * picture and bar width that the cards draw.
 */
#include "drives/driveSpace.h"

#include "app/logCategories.h"
#include "platform/volumeService.h"

#include <climits>
#include <cmath>
#include <limits>

namespace {

int toMegabytes(quint64 bytes)
{
    // Whole MB by integer division, capped at INT_MAX: 1610612736 bytes give 1536.
    return int(qMin(bytes / 1048576, quint64(INT_MAX)));
}

} // namespace

namespace driveSpace {

bool readFreeTotalSpace(const QString& root, int& totalDriveSpace_MB, int& availableSpace_MB)
{
    return readFreeTotalSpace(volumeService::instance(), root, totalDriveSpace_MB, availableSpace_MB);
}

bool readFreeTotalSpace(const volumeService& volumes, const QString& root, int& totalDriveSpace_MB,
                        int& availableSpace_MB)
{
    // Measured at the root itself: a current folder moved onto the stick could not always be moved
    // back (the starting folder may have gone) and would keep the stick busy for its eject.
    quint64 freeBytes = 0;
    quint64 totalBytes = 0;
    if (!volumes.volumeSpace(root, freeBytes, totalBytes)) {
        qCDebug(lcDrives) << " \n driveSpace::readFreeTotalSpace() | cannot read the space of :" << root;
        return false;
    }
    // The outputs are written only after a successful read.
    totalDriveSpace_MB = toMegabytes(totalBytes);
    availableSpace_MB = toMegabytes(freeBytes);
    return true;
}

std::optional<figures> readSpace(const QString& root)
{
    return readSpace(volumeService::instance(), root);
}

std::optional<figures> readSpace(const volumeService& volumes, const QString& root)
{
    figures space;
    if (!readFreeTotalSpace(volumes, root, space.totalDriveSpace_MB, space.availableSpace_MB))
        return std::nullopt;
    return space;
}

QString sizeText(int megabytes)
{
    // Example: 1536 gives 1.5 and "1.5 Go"; 1024 itself stays "1024 Mo".
    if (megabytes <= 1024)
        return QString::number(megabytes) + QStringLiteral(" Mo");
    return QString().setNum(megabytes / 1024.0, 'g', 2) + QStringLiteral(" Go");
}

double freeRatio(int availableSpace_MB, int totalDriveSpace_MB)
{
    if (totalDriveSpace_MB == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return double(availableSpace_MB) / totalDriveSpace_MB;
}

QString gaugePicture(double freeRatio)
{
    // A ratio that is not a number compares false, so it gets the normal picture.
    return freeRatio < 0.1 ? QStringLiteral(":/images/usbItemGraphBackFull.bmp")
                           : QStringLiteral(":/images/usbItemGraphBack.bmp");
}

int usedBarWidth(double freeRatio, int gaugeWidth)
{
    // A ratio outside 0 to 1, such as free above total, draws no bar. A ratio of exactly 1.0 gives
    // -1, which also draws no bar.
    if (!std::isfinite(freeRatio) || freeRatio < 0.0 || freeRatio > 1.0)
        return 0;
    // Truncated toward zero: 0.5 on 100 px gives 49.
    return int((1.0 - freeRatio) * gaugeWidth - 1);
}

} // namespace driveSpace
