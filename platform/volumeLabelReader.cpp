/*
 * Reads volume labels with libblkid and turns their raw bytes into text according to the file
 * system type: FAT labels go through the IBM850 codec, all others are read as UTF-8, and both lose
 * their trailing blanks. readFile() probes a path for a single superblock and passes its TYPE and
 * LABEL to decodeLabel(). labelOfUdevLink() first undoes udev's \xNN escapes and then decodes the
 * same way, so a label read from the device and one read from a by-label link come out alike.
 */
#include "platform/volumeLabelReader.h"

#include "app/logCategories.h"
#include "platform/nativeFileSystem.h"

#include <QStringDecoder>

#include <blkid/blkid.h>

#include <memory>

namespace {

bool isFat(const QString& fileSystemType)
{
    return fileSystemType == QLatin1String("vfat") || fileSystemType == QLatin1String("msdos");
}

struct probeDeleter
{
    // Lets unique_ptr free the probe on each return path of readFile().
    void operator()(blkid_struct_probe* probe) const { blkid_free_probe(probe); }
};

QByteArray probeValue(blkid_probe probe, const char* name)
{
    const char* data = nullptr;
    size_t size = 0;
    if (blkid_probe_lookup_value(probe, name, &data, &size) != 0 || !data)
        return QByteArray();
    QByteArray value(data, qsizetype(size));
    if (value.endsWith('\0')) // blkid counts the terminating zero
        value.chop(1);
    return value;
}

} // namespace

namespace volumeLabelReader {

bool readFile(const QString& path, QString& label)
{
    const std::unique_ptr<blkid_struct_probe, probeDeleter> probe(
        blkid_new_probe_from_filename(nativeFileSystem::encodeName(path).constData()));
    if (!probe) {
        qCDebug(lcPlatform) << " \n volumeLabelReader::readFile() | cannot open :" << path;
        return false;
    }
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL);
    // Only one file system may claim the bytes: a guess between two would be no reading.
    if (blkid_do_safeprobe(probe.get()) != 0) {
        qCDebug(lcPlatform) << " \n volumeLabelReader::readFile() | no file system in :" << path;
        return false;
    }
    const QString type = QString::fromLatin1(probeValue(probe.get(), "TYPE"));
    label = decodeLabel(probeValue(probe.get(), "LABEL"), type);
    return true;
}

QString decodeLabel(const QByteArray& raw, const QString& fileSystemType)
{
    QString text;
    if (isFat(fileSystemType)) {
        QByteArray bytes = raw;
        if (!bytes.isEmpty() && quint8(bytes[0]) == 0x05) // a leading 0xE5 byte is stored as 0x05
            bytes[0] = char(0xE5);
        QStringDecoder decoder("IBM850");
        // Without an IBM850 codec in this Qt build, Latin-1 still keeps bytes below 0x80 as they
        // are.
        text = decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
    } else {
        text = QString::fromUtf8(raw);
    }
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

QString labelOfUdevLink(const QByteArray& linkName, const QString& fileSystemType)
{
    QByteArray raw;
    raw.reserve(linkName.size());
    for (qsizetype i = 0; i < linkName.size(); ++i) {
        // Needs both hex digits inside the name: "A\x20B" gives 0x20 at index 1 and then moves on
        // to 'B', while "\xZZ" is copied as it stands.
        if (linkName[i] == '\\' && i + 3 < linkName.size() && linkName[i + 1] == 'x') {
            bool ok = false;
            const int value = linkName.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                raw.append(char(value));
                i += 3;
                continue;
            }
        }
        raw.append(linkName[i]);
    }
    return decodeLabel(raw, fileSystemType);
}

} // namespace volumeLabelReader
