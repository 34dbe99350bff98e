#pragma once

#include <QString>

#include <optional>

class volumeService;

// The space rules that the drive cards and the stick card share.
namespace driveSpace {

// Space of the volume of a root in MB (bytes / 1048576, truncated), read from volumes (the
// system's, when not given) without changing the process's current folder. On failure the outputs
// keep their values.
bool readFreeTotalSpace(const QString& root, int& totalDriveSpace_MB, int& availableSpace_MB);
bool readFreeTotalSpace(const volumeService& volumes, const QString& root, int& totalDriveSpace_MB,
                        int& availableSpace_MB);

struct figures
{
    int totalDriveSpace_MB = 0;
    int availableSpace_MB = 0;
};
// readFreeTotalSpace() as a value, for a call on the volume's lane: nothing when it cannot be read.
std::optional<figures> readSpace(const QString& root);
std::optional<figures> readSpace(const volumeService& volumes, const QString& root);

// "1024 Mo" up to 1024 MB, above it two significant digits in GB: "1.5 Go", "1e+02 Go".
QString sizeText(int megabytes);

// available / total; not a number when the total is 0.
double freeRatio(int availableSpace_MB, int totalDriveSpace_MB);

// The full-drive picture below a tenth free, else the normal one (also for a ratio that is no number).
QString gaugePicture(double freeRatio);

// Width of the used part of a gauge whose outline is gaugeWidth wide; 0 or less draws no bar,
// which is what an unknown ratio gives.
int usedBarWidth(double freeRatio, int gaugeWidth);

} // namespace driveSpace
