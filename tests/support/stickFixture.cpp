/*
 * Builds stick layouts with POSIX calls on byte paths. makeFolders creates each prefix of a path,
 * and addFileByBytes opens with O_NOFOLLOW, writes every byte and stamps both times with futimens
 * before closing. The QString methods convert to UTF-8 and lead into these. The configuration and
 * update helpers take their bytes from vrcFixture, and fillTypical and fillMany compose them into
 * a fixed layout and a generated one. A root without a trailing slash gets one, and the default
 * constructor roots the stick in its own byteNamedTemporaryDir.
 */
#include "stickFixture.h"

#include "support/byteNamedTemporaryDir.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes every missing folder along path (bytes, absolute).
bool makeFolders(const QByteArray& path)
{
    // The search starts at index 1 so that the leading slash does not produce an empty name; each
    // prefix, e.g. "/r" and then "/r/a", is made in turn, one that already exists being accepted.
    for (qsizetype slash = path.indexOf('/', 1); slash != -1; slash = path.indexOf('/', slash + 1)) {
        if (::mkdir(path.left(slash).constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    // The full path itself, likewise accepted when it already exists.
    return ::mkdir(path.constData(), 0755) == 0 || errno == EEXIST;
}

QByteArray parentOf(const QByteArray& path)
{
    // Everything before the last slash, e.g. "/r/a/b.txt" gives "/r/a".
    return path.left(path.lastIndexOf('/'));
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype written = 0;
    // Loops because write may take fewer bytes than asked; EINTR retries, while a zero or failing
    // write returns false.
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

} // namespace

stickFixture::stickFixture(QString root) : rootPath(std::move(root))
{
    if (!rootPath.endsWith(QLatin1Char('/')))
        rootPath += QLatin1Char('/');
}

// ownFolder is declared before rootPath, so it already exists when rootPath is initialised from
// its path.
stickFixture::stickFixture()
    : ownFolder(std::make_unique<byteNamedTemporaryDir>()), rootPath(ownFolder->path() + QLatin1Char('/'))
{
}

stickFixture::~stickFixture() = default;

bool stickFixture::addFolder(const QString& relative)
{
    return makeFolders(path(relative).toUtf8());
}

bool stickFixture::addFile(const QString& relative, const QByteArray& data, const QDateTime& time)
{
    return addFileByBytes(relative.toUtf8(), data, time);
}

bool stickFixture::addFileByBytes(const QByteArray& relative, const QByteArray& data, const QDateTime& time)
{
    // Only the root is converted to UTF-8; the relative bytes are appended unchanged, so a name
    // that is not UTF-8 reaches the disk as given.
    const QByteArray file = rootPath.toUtf8() + relative;
    if (!makeFolders(parentOf(file)))
        return false;
    // O_NOFOLLOW makes open fail when the last component is a symbolic link instead of writing
    // through it; O_TRUNC empties an existing file.
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data);
    if (ok && time.isValid()) {
        const qint64 ms = time.toMSecsSinceEpoch();
        // Splits milliseconds since the epoch into seconds and nanoseconds, e.g. 1500 ms gives {1,
        // 500000000}; the same stamp becomes both the access and the modification time.
        const timespec stamp{time_t(ms / 1000), long(ms % 1000) * 1000000};
        const timespec times[2] = {stamp, stamp};
        ok = ::futimens(fd, times) == 0;
    }
    // The descriptor is closed even after a failed write or futimens, and both the close and the
    // earlier steps must succeed.
    return ::close(fd) == 0 && ok;
}

bool stickFixture::addLink(const QString& relative, const QString& target)
{
    const QByteArray link = path(relative).toUtf8();
    // The target is stored as given and not resolved against the root.
    return makeFolders(parentOf(link)) && ::symlink(target.toUtf8().constData(), link.constData()) == 0;
}

bool stickFixture::addConfiguration(const QString& relative, const vrcFixture::configurationFields& fields,
                                    const QDateTime& time)
{
    return addFile(relative, vrcFixture::configurationFile(fields), time);
}

bool stickFixture::addUpdate(const QString& relative, const vrcFixture::updateFields& fields,
                             const QDateTime& time)
{
    return addFile(relative, vrcFixture::updateFile(fields), time);
}

bool stickFixture::addShapeSet(const QString& relativeShp, const QStringList& companions,
                               const QDateTime& time)
{
    if (!addFile(relativeShp, "shape", time))
        return false;
    // chopped(4) drops the last four characters, whatever their case, e.g. "shape/FIELD2.shp" with
    // ".shx" gives "shape/FIELD2.shx".
    const QString base = relativeShp.chopped(4);
    for (const QString& extension : companions) {
        if (!addFile(base + extension, "companion", time))
            return false;
    }
    return true;
}

bool stickFixture::fillTypical()
{
    vrcFixture::configurationFields confB;
    confB.serialValue = 777;
    vrcFixture::configurationFields plain; // configurations are always stored scrambled
    plain.scrambled = false;
    vrcFixture::updateFields badSum;
    badSum.goodSum = false;
    // The && chain stops at the first failure and leaves the files made before it in place.
    return addConfiguration(QStringLiteral("sprayer/CONF_A.vrc")) &&
           addConfiguration(QStringLiteral("sprayer/CONF_B.vrc"), confB) &&
           addConfiguration(QStringLiteral("sprayer/plain.vrc"), plain) &&
           addFile(QStringLiteral("sprayer/broken.vrc"), "xx") &&
           addUpdate(QStringLiteral("sprayer/version/UPD_1.vrc")) &&
           addUpdate(QStringLiteral("sprayer/version/UPD_BAD.vrc"), badSum) &&
           addFile(QStringLiteral("filesCollection_8001234_25122020_1530.qmf"), "q") &&
           addFile(QStringLiteral("TRANSFERED_filesCollection_8005678_01012021_0900.qmf"), "q") &&
           addFile(QStringLiteral("report_1_2.qmf"), "q") && addFile(QStringLiteral("two_parts.qmf"), "q") &&
           addFile(QStringLiteral("filesCollection_NULL_01012021_0900.qmf"), "q") &&
           addShapeSet(QStringLiteral("shape/FIELD1.shp")) &&
           addShapeSet(QStringLiteral("shape/FIELD2.shp"), {QStringLiteral(".shx")}) &&
           addShapeSet(QStringLiteral("shape/FIELD3.SHP"), {}) && addFile(QStringLiteral("A.LIC"), "l");
}

bool stickFixture::fillMany(int configurations, int updates, int jobCollections)
{
    bool ok = addFolder(QStringLiteral("sprayer/version"));
    const auto numbered = [](const char* pattern, int i) {
        // Pads the number to three digits, e.g. 7 gives "007"; 1000 and above take more digits.
        return QString::fromLatin1(pattern).arg(i, 3, 10, QLatin1Char('0'));
    };
    for (int i = 0; ok && i < configurations; ++i) {
        vrcFixture::configurationFields conf;
        conf.serialValue = 100 + i % 60000;
        conf.day = 1 + i % 28;
        conf.records = {vrcFixture::parameterRecord(50, 3, 2, 100 + i)};
        ok = addConfiguration(numbered("sprayer/CONF_%1.vrc", i), conf);
    }
    for (int i = 0; ok && i < updates; ++i) {
        vrcFixture::updateFields update;
        update.periphIndex = i % 20;
        update.versionValue = 1000 + i % 60000;
        update.subIndex = i % 7;
        ok = addUpdate(numbered("sprayer/version/UPD_%1.vrc", i), update);
    }
    for (int i = 0; ok && i < jobCollections; ++i) {
        // Example: i = 3 gives "TRANSFERED_filesCollection_8004003_04042023_0303.qmf"; every i
        // divisible by 3 gets the prefix.
        const QString name = QStringLiteral("%1filesCollection_800%2_%3%4%5_%6%7.qmf")
                                 .arg(i % 3 == 0 ? QStringLiteral("TRANSFERED_") : QString())
                                 .arg(4000 + i)
                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                 .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                 .arg(2020 + i % 5)
                                 .arg(i % 24, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'));
        ok = addFile(name, "job");
    }
    return ok;
}
