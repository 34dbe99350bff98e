/*
 * Builds the folder names, command texts and argument lists used to unpack Quorix archives, and
 * reads and checks a folder's qcfInfo text. extractionFolderName and usableFolderName together
 * turn an archive's file name into a folder name, while unpackCommand and readUnpackCommand write
 * and read back the same quoted command text. getQuorixConfigurationInfo finds the qcfInfo file
 * and parses it with parseQcfInfo. It then derives the export date through exportDateOf and
 * compares each named file's fingerprintInFolder result with the check at the same position.
 * exportRecord and packageRecord fill the records shown for an archive.
 */
#include "manager/archives/quorixArchive.h"

#include "app/XML_Thread.h"
#include "app/logCategories.h"
#include "platform/nativeFileSystem.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QTime>

namespace quorixArchive {

namespace {
// readUnpackCommand splits at the last occurrence of this text, so the same text inside the
// archive path does not end that path early.
const QLatin1String separator("\" -o\"");

// Room for a "(9999)" suffix within the 255 bytes of a file name.
constexpr qsizetype maxFolderNameBytes = 240;

// A lone low surrogate in this range counts as an escaped byte of a name, and usableFolderName
// replaces it.
bool isEscapedByte(QChar c)
{
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}

// A number of a "DT#" part: decimal, blanks around it allowed; anything else counts as 0.
int datePart(const QStringList& parts, int index)
{
    if (index >= parts.size())
        return 0;
    bool ok = false;
    // Base 10 with ok set to false on empty, non-numeric or overflowing text, so "abc" gives 0 and
    // " 07 " gives 7.
    const int value = parts.at(index).trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

QString removeAll(QString text, QLatin1String marker)
{
    // Removes every occurrence anywhere in the line, not only a leading one: "xS#12S#" gives
    // "x12".
    return text.remove(marker, Qt::CaseSensitive);
}
} // namespace

QString extensionOf(ArchiveKind kind)
{
    // Export gets ".qcf"; every other kind gets ".quf".
    return kind == ArchiveKind::Export ? QStringLiteral(".qcf") : QStringLiteral(".quf");
}

QString extractionFolderName(const QString& archiveFileName, ArchiveKind kind)
{
    // Every case-sensitive occurrence goes, not only a trailing one: "a.qcf.qcf" gives "a", while
    // "A.QCF" stays as it is.
    return QString(archiveFileName).remove(extensionOf(kind), Qt::CaseSensitive);
}

QString usableFolderName(const QString& name)
{
    QString usable = name;
    // A quote would break the quoting of the command text, and a slash or backslash would reach
    // another folder.
    for (QChar& c : usable) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('*') ||
            c == QLatin1Char('"') || isEscapedByte(c))
            c = QLatin1Char('_');
    }
    // Every character takes at least a byte: cut to the length first, then to the bytes.
    if (usable.size() > maxFolderNameBytes)
        usable.truncate(maxFolderNameBytes);
    // Chops until the UTF-8 form fits and no high surrogate is left without its pair; 240 copies
    // of "é" are 480 bytes and end at 120 characters.
    while (usable.toUtf8().size() > maxFolderNameBytes ||
           (!usable.isEmpty() && usable.back().isHighSurrogate()))
        usable.chop(1);
    // An empty name, "." or ".." would name the temporary folder itself or its parent.
    if (usable.isEmpty() || usable == QLatin1String(".") || usable == QLatin1String(".."))
        return QStringLiteral("unnamed");
    return usable;
}

QString fileNameOf(const QString& path)
{
    // Without a "/", lastIndexOf gives -1 and the whole path is the name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString stickPathOf(const QString& path)
{
    QString collapsed;
    collapsed.reserve(path.size());
    for (const QChar c : path)
        if (c != QLatin1Char('/') || !collapsed.endsWith(QLatin1Char('/')))
            collapsed.append(c);
    return collapsed;
}

QString unpackCommand(const QString& tempPath, const QString& archivePath, const QString& outputFolder)
{
    // Text only, with no escaping of quotes inside the paths: "/t/", "E:/a.quf" and "/t/a/" give
    // /t/7za e "E:/a.quf" -o"/t/a/".
    return tempPath + QLatin1String("7za e ") + QLatin1Char('"') + archivePath + QLatin1Char('"') +
           QLatin1String(" -o") + QLatin1Char('"') + outputFolder + QLatin1Char('"');
}

bool readUnpackCommand(const QString& command, QString* archivePath, QString* outputFolder)
{
    const qsizetype open = command.indexOf(QLatin1Char('"'));
    const qsizetype split = command.lastIndexOf(separator);
    // An opening quote is needed, with the separator after it and a closing quote that the
    // separator does not overlap; on failure neither output is touched.
    if (open < 0 || split < open || !command.endsWith(QLatin1Char('"')) ||
        split + separator.size() > command.size() - 1)
        return false;
    if (archivePath)
        *archivePath = command.mid(open + 1, split - open - 1);
    if (outputFolder)
        *outputFolder = command.mid(split + separator.size(), command.size() - 1 - split - separator.size());
    return true;
}

namespace {
// 7-Zip reads a name beginning with "@" as a list of names, even after "--".
QString asArchiveArgument(const QString& path)
{
    // An absolute path already begins with "/"; a relative one, such as "-x" or "@list", becomes
    // "./-x", so it cannot read as an option or a list either.
    return path.startsWith(QLatin1Char('/')) ? path : QStringLiteral("./") + path;
}
} // namespace

QStringList unpackArguments(const QString& archivePath, const QString& outputFolder, qint64 maxFileBytes)
{
    // The options come before "--", and everything after it is the archive; the byte limit is
    // passed as decimal text.
    return {
        QStringLiteral("--max-file-bytes"),  QString::number(maxFileBytes), QStringLiteral("e"),
        QStringLiteral("-o") + outputFolder, QStringLiteral("--"),          asArchiveArgument(archivePath)};
}

QStringList qcfInfoLines(const QByteArray& bytes)
{
    QString text;
    // Data with a byte order mark is decoded in its encoding; otherwise strict UTF-8, falling back
    // to Latin-1 on any error so that every byte still maps to a character.
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom); // skips the mark itself
        text = decoder.decode(bytes);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    // Only the single empty piece after a final newline goes: "a\r\nb\r\n" gives ["a", "b"].
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

qcfInfoText parseQcfInfo(const QByteArray& bytes)
{
    const QLatin1String serialMarker("S#"), dateMarker("DT#"), fileMarker("F#"), checkMarker("C#");
    qcfInfoText info;
    for (const QString& line : qcfInfoLines(bytes)) {
        // The markers are tested in this order and may stand anywhere in a line, so a line holding
        // both "S#" and "DT#" counts as a serial. A later serial or date line replaces an earlier
        // one, while file names and checks pile up in order.
        if (line.contains(serialMarker)) {
            info.serialNumber = removeAll(line, serialMarker);
        } else if (line.contains(dateMarker)) {
            // Every "DT#" line sets all five parts; a part it does not have counts as 0.
            const QStringList parts = removeAll(line, dateMarker).split(QLatin1Char('-'));
            info.day = datePart(parts, 0);
            info.month = datePart(parts, 1);
            info.year = datePart(parts, 2);
            info.hour = datePart(parts, 3);
            info.minute = datePart(parts, 4);
        } else if (line.contains(fileMarker)) {
            info.fileNames << removeAll(line, fileMarker);
        } else if (line.contains(checkMarker)) {
            info.checks << removeAll(line, checkMarker);
        }
    }
    return info;
}

QDateTime exportDateOf(const qcfInfoText& text)
{
    // Without any "DT#" line every part is 0, and QDate(0, 0, 0) is invalid, so the result is a
    // null QDateTime.
    const QDate date(text.year, text.month, text.day);
    const QTime time(text.hour, text.minute, 0, 0);
    // Qt would take an invalid time as midnight; a wrong hour must not pass for a real one.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::LocalTime);
}

bool getQuorixConfigurationInfo(configurationFileInfoStruct& info, const QString& currentPath)
{
    qCDebug(lcManager) << " \n usbManagerWidget::getQuorixConfigurationInfo() | currentPath :" << currentPath;
    const QString folder = nativeFileSystem::withSlash(currentPath);

    QString infoPath;
    for (const nativeFileSystem::entry& e :
         nativeFileSystem::listFolder(folder, {QStringLiteral("qcfInfo*")})) {
        // The first regular file the listing gives among the qcfInfo* matches is used; links and
        // folders are passed over.
        if (e.kind == nativeFileSystem::EntryKind::File) {
            infoPath = folder + e.name;
            break;
        }
    }
    QFile file;
    if (infoPath.isEmpty() || !nativeFileSystem::openFile(file, infoPath, QIODevice::ReadOnly)) {
        qCDebug(lcManager) << " No qcfInfo file ....";
        return false;
    }
    if (file.size() > maxQcfInfoBytes) {
        qCDebug(lcManager) << " qcfInfo file too large :" << infoPath << file.size();
        return false;
    }
    // The read is capped as well, in case the file grew after its size was checked.
    const qcfInfoText text = parseQcfInfo(file.read(maxQcfInfoBytes));
    file.close();

    info.exportDate = exportDateOf(text);
    info.serialNumber = text.serialNumber;

    // Each named file is read once however often it is named, and none after the first mismatch.
    // A fingerprint without a check at its position fails: a text cut short must not pass.
    QHash<QString, QString> known;
    // Names and checks pair by index: names [a, b, a] with checks [x, y, x] fingerprint a only
    // once. An empty name list passes.
    for (qsizetype i = 0; i < text.fileNames.size(); ++i) {
        const QString& name = text.fileNames.at(i);
        auto found = known.constFind(name);
        if (found == known.constEnd())
            found = known.insert(name, fingerprintInFolder(folder, name));
        if (i >= text.checks.size() || found.value() != text.checks.at(i))
            return false;
    }
    return true;
}

QString generateCRC(const QString& filePath)
{
    QFile file;
    // Only a regular file: a FIFO would block the reading, a link lead out of the folder.
    if (nativeFileSystem::fileStatus(filePath).kind != nativeFileSystem::EntryKind::File ||
        !nativeFileSystem::openFile(file, filePath, QIODevice::ReadOnly)) {
        qCDebug(lcManager) << " usbManagerWidget::generateCRC / CANNOT open : " << filePath;
        return QStringLiteral("none");
    }
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    QCryptographicHash md5(QCryptographicHash::Md5);
    QCryptographicHash md4(QCryptographicHash::Md4);
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    qint64 read = 0;
    // Reads in 256 KiB pieces and feeds each piece to all three hashes; read gives 0 at the end
    // and -1 on an error.
    while ((read = file.read(chunk.data(), chunk.size())) > 0) {
        const QByteArrayView piece(chunk.constData(), read);
        sha1.addData(piece);
        md5.addData(piece);
        md4.addData(piece);
    }
    if (read < 0) {
        qCDebug(lcManager) << " usbManagerWidget::generateCRC / CANNOT read : " << filePath;
        return QStringLiteral("none");
    }
    // The hex digests join in a fixed order: 40 characters of SHA-1, then 32 of MD5, then 32 of
    // MD4, for 104 in all.
    return QString::fromLatin1(sha1.result().toHex() + md5.result().toHex() + md4.result().toHex());
}

QString fingerprintInFolder(const QString& folder, const QString& name)
{
    const QString base = nativeFileSystem::withSlash(folder);
    const QString path = base + name;
    // Refuses an empty name, an absolute one, a name with a ".." segment, and any path that passes
    // through a link below the folder.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) ||
        name.split(QLatin1Char('/')).contains(QLatin1String("..")) ||
        !nativeFileSystem::isLinkFreeBelow(base, path)) {
        qCDebug(lcManager) << " usbManagerWidget::generateCRC / refused outside the folder : " << name;
        return QStringLiteral("none");
    }
    return generateCRC(path);
}

QString versionTextOf(const QString& htmFileName)
{
    // "2_3_1.htm" becomes "2_3_1", then "2_3-1" once its last underscore turns into a dash, then
    // "2.3-1", and finally "V2.3-1".
    QString version = QString(htmFileName).remove(QLatin1String(".htm"), Qt::CaseSensitive);
    const qsizetype last = version.lastIndexOf(QLatin1Char('_'));
    if (last >= 0)
        version[last] = QLatin1Char('-');
    version.replace(QLatin1Char('_'), QLatin1Char('.'));
    return QLatin1Char('V') + version;
}

QString packageVersionText(const QString& extractionFolder)
{
    // The first matching entry that is not a link is used, a folder included; with no match the
    // text is empty.
    for (const nativeFileSystem::entry& e :
         nativeFileSystem::listFolder(extractionFolder, {QStringLiteral("*.htm")}))
        if (e.kind != nativeFileSystem::EntryKind::Link)
            return versionTextOf(e.name);
    return QString();
}

configurationFileInfoStruct exportRecord(const QString& archivePath)
{
    configurationFileInfoStruct info;
    info.configurationFilePath = archivePath;
    info.iconPath = QStringLiteral("images/Synch/QuorixIcon.png");
    info.deviceType = QStringLiteral("Quorix");
    return info;
}

updateFileInfoStruct packageRecord(const QString& archivePath, const QString& versionText)
{
    XML_Thread texts;
    updateFileInfoStruct info;
    // The device type is the interface text for that key followed by "Quorix".
    info.deviceType = texts.getUIText(QStringLiteral("Commun/Update")) + QLatin1String("Quorix");
    info.fullVersionName = versionText;
    info.filePath = stickPathOf(archivePath);
    return info;
}

} // namespace quorixArchive
