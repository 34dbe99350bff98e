/*
 * Reads a FAT volume label from raw bytes. read checks the boot sector's 0x55AA signature and its
 * geometry, and keeps the boot sector's own label as a fallback. It then walks the root folder: a
 * fixed area after the FATs on FAT12/16, or a cluster chain followed through the FAT on FAT32.
 * Each 32-byte entry is scanned for the volume-label entry, and a label found in the root folder
 * wins. readFile opens a file read-only and hands it to read.
 */
#include "platform/fatVolumeLabel.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

namespace {

constexpr int labelSize = 11;
constexpr int entrySize = 32;
// A root folder chain longer than this is damaged or hostile; the label lives near its start.
constexpr int maxRootClusters = 256;

// Little-endian: bytes 0x00 0x02 give 0x0200, which is 512.
quint16 le16(const QByteArray& b, int at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

quint32 le32(const QByteArray& b, int at)
{
    return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16;
}

// A failed seek or a short read gives an empty array; scanEntries finds no entry in an empty
// array.
QByteArray readAt(QIODevice& device, qint64 offset, qint64 size)
{
    if (offset < 0 || !device.seek(offset))
        return QByteArray();
    QByteArray bytes = device.read(size);
    return bytes.size() == size ? bytes : QByteArray();
}

// FAT labels are OEM text; dosfstools writes code page 850 by default.
QString decodeLabel(QByteArray raw)
{
    // A first byte of 0xE5 marks a deleted entry in FAT, so a name that really starts with that
    // byte is stored as 0x05.
    if (quint8(raw[0]) == 0x05) // a leading 0xE5 byte is stored as 0x05
        raw[0] = char(0xE5);
    // Without the IBM850 codec the bytes are read as Latin-1. Trailing spaces are the field's
    // padding.
    QStringDecoder decoder("IBM850");
    QString text = decoder.isValid() ? decoder.decode(raw) : QString::fromLatin1(raw);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

enum class scan
{
    found,
    end,
    more
};

// Returns found with the label, end at an entry whose first byte is zero (no entries follow it),
// or more when the buffer runs out first, so the caller can read the next cluster.
scan scanEntries(const QByteArray& entries, QString& label)
{
    for (int at = 0; at + entrySize <= entries.size(); at += entrySize) {
        const quint8 first = quint8(entries[at]);
        const quint8 attributes = quint8(entries[at + 11]);
        if (first == 0x00)
            return scan::end;
        if (first == 0xE5 || attributes == 0x0F) // deleted, or a long-name part
            continue;
        // Attribute bit 0x08 marks the volume-label entry; its 11 name bytes are the label.
        if (attributes & 0x08) {
            label = decodeLabel(entries.mid(at, labelSize));
            return scan::found;
        }
    }
    return scan::more;
}

} // namespace

namespace fatVolumeLabel {

bool read(QIODevice& device, QString& label)
{
    const QByteArray boot = readAt(device, 0, 512);
    if (boot.isEmpty() || quint8(boot[510]) != 0x55 || quint8(boot[511]) != 0xAA)
        return false;
    const quint32 bytesPerSector = le16(boot, 11);
    const quint32 sectorsPerCluster = quint8(boot[13]);
    const quint32 reservedSectors = le16(boot, 14);
    const quint32 fatCount = quint8(boot[16]);
    const quint32 rootEntries = le16(boot, 17);
    const quint32 fatSize16 = le16(boot, 22);
    // Bytes per sector must be one of four sizes, and sectors per cluster must be a non-zero power
    // of two: 8 & 7 is 0 and passes, while 6 & 5 is 4 and fails.
    const bool validGeometry = (bytesPerSector == 512 || bytesPerSector == 1024 || bytesPerSector == 2048 ||
                                bytesPerSector == 4096) &&
                               sectorsPerCluster != 0 && (sectorsPerCluster & (sectorsPerCluster - 1)) == 0 &&
                               reservedSectors != 0 && fatCount != 0;
    if (!validGeometry)
        return false;

    // FAT32 is recognised by both a zero root-entry count and a zero 16-bit FAT size.
    const bool fat32 = rootEntries == 0 && fatSize16 == 0;
    // The extended boot signature 0x29 sits at 38 on FAT12/16 and at 66 on FAT32. The label starts
    // 5 bytes later, after the 4-byte serial number.
    const int signatureAt = fat32 ? 66 : 38;
    QString bootLabel;
    if (quint8(boot[signatureAt]) == 0x29) {
        bootLabel = decodeLabel(boot.mid(signatureAt + 5, labelSize));
        // "NO NAME" is treated as no label.
        if (bootLabel == QLatin1String("NO NAME"))
            bootLabel.clear();
    }

    QString rootLabel;
    scan result = scan::more;
    if (!fat32) {
        // The root area follows the reserved sectors and the FATs. With 1 reserved sector, 2 FATs
        // of 9 sectors and 512-byte sectors, it starts at (1 + 18) × 512 = 9728.
        const qint64 rootAt = (qint64(reservedSectors) + qint64(fatCount) * fatSize16) * bytesPerSector;
        result = scanEntries(readAt(device, rootAt, qint64(rootEntries) * entrySize), rootLabel);
    } else {
        const quint32 fatSize32 = le32(boot, 36);
        const qint64 clusterBytes = qint64(sectorsPerCluster) * bytesPerSector;
        const qint64 fatAt = qint64(reservedSectors) * bytesPerSector;
        const qint64 dataAt = fatAt + qint64(fatCount) * fatSize32 * bytesPerSector;
        // The root's first cluster is at offset 44, with the top 4 bits masked off. The walk stops
        // at a cluster below 2, at an end-of-chain value of 0x0FFFFFF8 or above, after
        // maxRootClusters clusters, or once a scan says found or end.
        quint32 cluster = le32(boot, 44) & 0x0FFFFFFF;
        for (int n = 0; n < maxRootClusters && cluster >= 2 && cluster < 0x0FFFFFF8 && result == scan::more;
             ++n) {
            const QByteArray entries =
                readAt(device, dataAt + (qint64(cluster) - 2) * clusterBytes, clusterBytes);
            if (entries.isEmpty())
                break;
            result = scanEntries(entries, rootLabel);
            // Each FAT32 entry is 4 bytes in the first FAT. An unreadable entry gives cluster 0,
            // which ends the walk.
            const QByteArray next = readAt(device, fatAt + qint64(cluster) * 4, 4);
            cluster = next.isEmpty() ? 0 : le32(next, 0) & 0x0FFFFFFF;
        }
    }
    // True even when no label is found anywhere: the empty bootLabel then gives "".
    label = result == scan::found ? rootLabel : bootLabel;
    return true;
}

bool readFile(const QString& path, QString& label)
{
    QFile image(path);
    if (!image.open(QIODevice::ReadOnly)) {
        qDebug() << " \n fatVolumeLabel::readFile() | cannot open :" << path;
        return false;
    }
    return read(image, label);
}

} // namespace fatVolumeLabel
