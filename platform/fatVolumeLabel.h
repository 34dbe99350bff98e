#pragma once

#include <QString>

class QIODevice;

// Reads the volume label of a FAT12/16/32 file system from its raw bytes (an image file or a
// readable device), as Windows and blkid see it: the label entry of the root folder first, else
// the label field of the boot sector. Used where no mounted view offers the label (FUSE mounts).
namespace fatVolumeLabel {
// False when the bytes do not hold a FAT file system; an unlabelled volume gives true and "".
bool read(QIODevice& device, QString& label);
bool readFile(const QString& path, QString& label);
} // namespace fatVolumeLabel
