/*
 * Builds test archives. Exports are made by the 7-Zip archiver from files staged in a temporary
 * folder, together with a generated info text. Packages are a tar written here byte by byte and
 * then wrapped in gzip by the archiver, and a gzip trailer can afterwards be overwritten to state
 * a false size. fillStick lays out many exports and packages under one root, and runFromShell
 * times a launcher unpacking them through a generated shell script: first layers in parallel, then
 * every package's inner layer. Every external program runs through run, which merges its output
 * and kills it when it overruns its time.
 */
#include "support/quorixArchiveFixture.h"

#include "support/testFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace quorixArchiveFixture {

namespace {
// Writes the value as zero-padded octal into width - 1 bytes, followed by a NUL. For example,
// width 8 and 0644 give "0000644\0". Precondition: the digits fit in width - 1 bytes.
void putOctal(QByteArray& header, int offset, int width, qint64 value)
{
    const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
    header.replace(offset, width - 1, digits);
    header[offset + width - 1] = '\0';
}

void putText(QByteArray& header, int offset, const QByteArray& text)
{
    header.replace(offset, text.size(), text);
}

QByteArray tarHeader(const tarMember& m)
{
    // The ustar header layout places the name at 0, mode at 100, uid at 108, gid at 116, size at
    // 124, mtime at 136, checksum at 148, type at 156, link name at 157, and magic and version at
    // 257.
    QByteArray header(512, '\0');
    const QByteArray name = m.name.toUtf8();
    Q_ASSERT(name.size() < 100);
    putText(header, 0, name);
    putOctal(header, 100, 8, m.kind == tarKind::Folder ? 0755 : 0644);
    putOctal(header, 108, 8, 0);
    putOctal(header, 116, 8, 0);
    // Only regular files carry a size; links and folders get 0, and no data blocks follow them.
    putOctal(header, 124, 12, m.kind == tarKind::File ? m.bytes.size() : 0);
    // A fixed modification time means identical members always produce identical headers.
    putOctal(header, 136, 12, 1600000000);
    // Any kind other than the three named ones writes '5', the directory type.
    const char type = m.kind == tarKind::File           ? '0'
                      : m.kind == tarKind::HardLink     ? '1'
                      : m.kind == tarKind::SymbolicLink ? '2'
                                                        : '5';
    header[156] = type;
    // A longer target goes in a pax header before this one.
    putText(header, 157, m.linkTarget.toUtf8().left(99));
    // The length of 8 keeps the NUL embedded between "ustar" and "00", which a plain C string
    // would cut off.
    putText(header, 257,
            QByteArray("ustar\0"
                       "00",
                       8));
    // The checksum is the byte sum of the header with its own eight bytes counted as blanks. It is
    // then stored as six octal digits, a NUL and a blank.
    header.replace(148, 8, QByteArray(8, ' '));
    unsigned sum = 0;
    for (const char c : header)
        sum += uchar(c);
    putOctal(header, 148, 7, sum);
    header[155] = ' ';
    return header;
}

// The gzip trailer's last four bytes state the content's size (modulo 2^32), little-endian.
bool forgeStatedSize(const QString& path, qint64 statedSize)
{
    QFile file(path);
    // Seeking to size - 4 lands on the last four bytes, the trailer's size field. A file shorter
    // than four bytes makes the seek fail.
    if (!file.open(QIODevice::ReadWrite) || !file.seek(file.size() - 4))
        return false;
    // The size is cut to 32 bits as gzip stores it, so 0x100000010 is written as the bytes 10 00
    // 00 00.
    const quint32 stated = quint32(statedSize);
    const char size[4] = {char(stated & 0xff), char((stated >> 8) & 0xff), char((stated >> 16) & 0xff),
                          char((stated >> 24) & 0xff)};
    return file.write(size, 4) == 4;
}

bool writeMembers(const QString& folder, const QList<member>& members)
{
    // Stops at the first member that cannot be written.
    for (const member& m : members)
        if (!testFolders::writeFile(folder + QLatin1Char('/') + m.name, m.bytes))
            return false;
    return true;
}
} // namespace

QString archiver()
{
    // The first name found, in this order, wins.
    for (const char* name : {"7za", "7zz", "7z"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

QString fingerprintOf(const QByteArray& bytes)
{
    // Concatenates the hex digests into 40 + 32 + 32 = 104 lower-case characters.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex() +
                               QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex() +
                               QCryptographicHash::hash(bytes, QCryptographicHash::Md4).toHex());
}

QByteArray qcfInfoFor(const QList<member>& files, const QString& serial, const QString& date)
{
    QByteArray text;
    // For example, serial SN1, no date and one file a.txt give "S#SN1\nF#a.txt\nC#<104 hex
    // digits>\n".
    if (!serial.isEmpty())
        text += "S#" + serial.toUtf8() + '\n';
    if (!date.isEmpty())
        text += "DT#" + date.toUtf8() + '\n';
    for (const member& m : files)
        text += "F#" + m.name.toUtf8() + "\nC#" + fingerprintOf(m.bytes).toLatin1() + '\n';
    return text;
}

int run(const QString& program, const QStringList& arguments, const QString& workingDir, QByteArray* output,
        int timeoutMs)
{
    QProcess process;
    // Merged channels mean output holds stdout and stderr interleaved. Standard input is the null
    // device, so a program asking for input reads end of file instead of waiting.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    // Starting gets 10 s, and the finish timeout runs on top of that. On either timeout the
    // process is killed and given 5 s to end.
    const bool finished = process.waitForStarted(10000) && process.waitForFinished(timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (output)
        *output = process.readAll();
    // Returns -1 after a timeout, a crash or a failed start; otherwise returns the program's own
    // exit code.
    return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool makeArchive(const QString& path, const QList<member>& members, const QString& type,
                 const QStringList& extraSwitches)
{
    QTemporaryDir staging;
    // The members are staged before the archiver is looked up. The staging folder is removed when
    // the function returns.
    if (!staging.isValid() || !writeMembers(staging.path(), members) || archiver().isEmpty())
        return false;
    QStringList arguments{QStringLiteral("a"), QStringLiteral("-t") + type, QStringLiteral("-y")};
    // "--" ends the switches, so names starting with '-' are read as files. The target path is
    // made absolute because the archiver runs inside the staging folder.
    arguments << extraSwitches << QStringLiteral("--") << QFileInfo(path).absoluteFilePath();
    for (const member& m : members)
        arguments << m.name;
    // An existing file is removed first, so "a" creates a new archive instead of adding to the old
    // one.
    QFile::remove(path);
    QByteArray output;
    const int code = run(archiver(), arguments, staging.path(), &output);
    if (code != 0)
        qWarning("archiver failed: %s", output.constData());
    return code == 0;
}

bool makeExport(const QString& path, const QList<member>& files, const QString& serial, const QString& date,
                const QString& type, const QString& password, bool encryptNames, const QString& infoName)
{
    // The info text becomes the first member, ahead of the files it fingerprints.
    QList<member> members{{infoName, qcfInfoFor(files, serial, date)}};
    members << files;
    QStringList switches;
    // The password is joined directly to -p, in a single argument.
    if (!password.isEmpty())
        switches << QStringLiteral("-p") + password;
    if (encryptNames)
        switches << QStringLiteral("-mhe=on");
    return makeArchive(path, members, type, switches);
}

namespace {
// A pax header that carries a link target too long for the ustar field.
QByteArray paxLinkPath(const tarMember& m)
{
    // A pax record has the form "<length> linkpath=<target>\n", where length counts the whole
    // record, its own digits included.
    const QByteArray field = " linkpath=" + m.linkTarget.toUtf8() + '\n';
    // The record's length counts its own digits.
    qsizetype length = field.size();
    // Iterates to a fixed point. For example, a 98-byte field gives 98, then 2 + 98 = 100, then 3
    // + 98 = 101, and 3 + 98 = 101 again stops the loop.
    while (QByteArray::number(length).size() + field.size() != length)
        length = QByteArray::number(length).size() + field.size();
    const QByteArray record = QByteArray::number(length) + field;
    // Built as a File member so that tarHeader writes the record's size; the type is then switched
    // to 'x'.
    tarMember header(QStringLiteral("PaxHeader"), record);
    QByteArray block = tarHeader(header);
    block[156] = 'x';
    // The type is part of the checksum.
    block.replace(148, 8, QByteArray(8, ' '));
    unsigned sum = 0;
    for (const char c : std::as_const(block))
        sum += uchar(c);
    putOctal(block, 148, 7, sum);
    block[155] = ' ';
    // The record is padded to a 512-byte boundary; a 101-byte record takes 411 zero bytes.
    return block + record + QByteArray((512 - record.size() % 512) % 512, '\0');
}
} // namespace

QByteArray tarOf(const QList<tarMember>& members)
{
    QByteArray tar;
    for (const tarMember& m : members) {
        // A target of 100 bytes or more does not fit the link field, so a pax header goes first,
        // and the ustar field keeps only the first 99 bytes.
        if (m.linkTarget.toUtf8().size() >= 100)
            tar += paxLinkPath(m);
        tar += tarHeader(m);
        if (m.kind == tarKind::File) {
            tar += m.bytes;
            // File data is padded to whole 512-byte blocks: 1000 bytes get 24 zeros, and 1024
            // bytes get none.
            tar += QByteArray((512 - m.bytes.size() % 512) % 512, '\0');
        }
    }
    // Two zero blocks end the archive.
    tar += QByteArray(1024, '\0');
    return tar;
}

bool makeGzip(const QString& path, const QByteArray& content, const QString& innerName, qint64 statedSize)
{
    // A negative statedSize keeps the trailer the archiver wrote.
    return makeArchive(path, {{innerName, content}}, QStringLiteral("gzip")) &&
           (statedSize < 0 || forgeStatedSize(path, statedSize));
}

bool makeZeroGzip(const QString& path, qint64 zeroBytes, qint64 statedSize)
{
    QTemporaryDir staging;
    QFile zeros(staging.filePath(QStringLiteral("inner.tar")));
    // resize extends the empty file to zeroBytes without writing them, so a large size costs
    // little disk space.
    if (!staging.isValid() || !zeros.open(QIODevice::WriteOnly) || !zeros.resize(zeroBytes))
        return false;
    zeros.close();
    QFile::remove(path);
    // -mx=1 selects the archiver's fastest compression level.
    if (run(archiver(),
            {QStringLiteral("a"), QStringLiteral("-tgzip"), QStringLiteral("-mx=1"), QStringLiteral("--"),
             QFileInfo(path).absoluteFilePath(), QStringLiteral("inner.tar")},
            staging.path()) != 0)
        return false;
    return statedSize < 0 || forgeStatedSize(path, statedSize);
}

bool makePackage(const QString& path, const QList<tarMember>& members, const QString& htmName)
{
    QList<tarMember> all;
    if (!htmName.isEmpty())
        all << tarMember(htmName, QByteArray("<html>release notes</html>\n"));
    all << members;
    return makeGzip(path, tarOf(all), QStringLiteral("package.tar"));
}

QStringList fillStick(const QString& root, int exports, int packages)
{
    QStringList archives;
    for (int i = 0; i < exports; ++i) {
        // Numbers are zero-padded to three digits, so i = 7 gives sprayer/EXPORT_007.qcf. root
        // must end in a separator, since "sprayer" is appended directly.
        const QString path = root + QStringLiteral("sprayer/EXPORT_%1.qcf").arg(i, 3, 10, QLatin1Char('0'));
        const QList<member> files{
            {QStringLiteral("settings.cfg"), QByteArray("rate=") + QByteArray::number(i)},
            {QStringLiteral("map.bin"), QByteArray(4096 + i, char('a' + i % 26))}};
        QDir().mkpath(root + QStringLiteral("sprayer"));
        // i = 7 gives the serial 81010000007.
        if (!makeExport(path, files, QStringLiteral("810%1").arg(10000000 + i)))
            return QStringList();
        // Any failure returns an empty list, although the archives made before it remain on disk.
        archives << path;
    }
    for (int i = 0; i < packages; ++i) {
        const QString path = root + QStringLiteral("UPD_%1.quf").arg(i, 3, 10, QLatin1Char('0'));
        // For i = 12, the notes member is 3_1_2.htm and firmware.bin holds 8204 bytes of value 12.
        if (!makePackage(path, {tarMember(QStringLiteral("firmware.bin"), QByteArray(8192 + i, char(i)))},
                         QStringLiteral("3_%1_%2.htm").arg(i / 10).arg(i % 10)))
            return QStringList();
        archives << path;
    }
    return archives;
}

namespace {
QString quoted(const QString& text)
{
    // Single-quotes the text for sh, turning each embedded quote into '\''. For example, it's
    // becomes 'it'\''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1String("'"), QLatin1String("'\\''")) +
           QLatin1Char('\'');
}

QString runsOf(const QString& launcher, const QString& archive, const QString& folder, bool withListing)
{
    // Each run's output goes to /dev/null. The folder is joined to -o inside one quoted word, so a
    // blank in it stays part of the path.
    const QString unpack = quoted(launcher) + QLatin1String(" --max-file-bytes 1000000 e ") +
                           quoted(QLatin1String("-o") + folder) + QLatin1String(" -- ") + quoted(archive) +
                           QLatin1String(" >/dev/null");
    // Only a listing first needs a subshell of its own.
    if (!withListing)
        return unpack + QLatin1String(" &\n");
    return QLatin1String("(") + quoted(launcher) + QLatin1String(" l -slt -- ") + quoted(archive) +
           QLatin1String(" >/dev/null; ") + unpack + QLatin1String(") &\n");
}
} // namespace

qint64 runFromShell(const QString& launcher, const QString& tempPath, const QStringList& archives,
                    bool withListing)
{
    QString script = QStringLiteral("set -e\n");
    QStringList folders, inner;
    for (const QString& archive : archives) {
        // Each archive gets its own folder, named from its base name without the last suffix:
        // UPD_003.quf gives sh-UPD_003/. tempPath must end in a separator.
        const QString folder = tempPath + QStringLiteral("sh-") + QFileInfo(archive).completeBaseName() + '/';
        folders << folder;
        script += runsOf(launcher, archive, folder, withListing);
        // Only packages have an inner layer. Their unpacked folder is passed back to the launcher
        // as the archive for the second round.
        if (archive.endsWith(QLatin1String(".quf")))
            inner << folder;
    }
    // This wait lets every first-layer run end before the inner layers start, since the inner runs
    // read the folders the first runs fill.
    script += QStringLiteral("wait\n");
    for (const QString& folder : inner)
        script += runsOf(launcher, folder, folder, withListing);
    script += QStringLiteral("wait\n");
    script += QStringLiteral("rm -rf");
    for (const QString& folder : folders)
        script += QLatin1Char(' ') + quoted(folder);
    script += QLatin1Char('\n');
    // From a file: two hundred archives under a long temporary path make a script longer than
    // the kernel takes as one argument.
    const QString scriptPath = tempPath + QStringLiteral("unpack-all.sh");
    QFile scriptFile(scriptPath);
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(script.toUtf8()) < 0)
        return -1;
    scriptFile.close();
    QElapsedTimer timer;
    timer.start();
    // The timing covers the whole script, removal included, within a 600 s limit; a timeout or a
    // non-zero exit gives -1.
    const int exitCode = run(QStringLiteral("/bin/sh"), {scriptPath}, QString(), nullptr, 600000);
    const qint64 elapsed = timer.elapsed();
    // The script file is removed whatever the outcome.
    QFile::remove(scriptPath);
    return exitCode == 0 ? elapsed : -1;
}

} // namespace quorixArchiveFixture
