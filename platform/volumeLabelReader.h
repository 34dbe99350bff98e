#pragma once

#include <QByteArray>
#include <QString>

// Reads the label of a file system from its raw bytes (an image file or a readable device) through
// libblkid, as udev does: FAT, exFAT, NTFS and every other type that blkid knows. FAT labels are
// OEM text, which blkid hands over undecoded: they are read in code page 850, as Windows writes
// them in Western Europe, so that a label set there reads back as the same text.
namespace volumeLabelReader {

// False when the bytes hold no file system that blkid recognises; an unlabelled volume gives true
// and "". The label is trimmed of the blanks that pad it.
bool readFile(const QString& path, QString& label);

// A label's bytes as blkid or udev give them, decoded for the file system type blkid names
// ("vfat", "exfat" ...).
QString decodeLabel(const QByteArray& raw, const QString& fileSystemType);

// The label in the name of a /dev/disk/by-label link: udev writes the label's bytes, with "\xNN"
// for each byte outside its safe set.
QString labelOfUdevLink(const QByteArray& linkName, const QString& fileSystemType);

} // namespace volumeLabelReader
