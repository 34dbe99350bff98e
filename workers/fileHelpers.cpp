#include "workers/fileHelpers.h"

#include "platform/nativeFileSystem.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <limits>

#include <unistd.h>

namespace {

// A dangling link counts as taken: a copy must never be written through it.
bool isTaken(const QString& path)
{
    return nativeFileSystem::fileStatus(path).kind != nativeFileSystem::EntryKind::Missing;
}

// One step of the rule on a file name; returns the name unchanged when the rule finds nothing to
// change.
QString nextCandidate(const QString& name, const QStringList& extensions)
{
    static const QRegularExpression numbered(QStringLiteral("\\([0-9]{1,3}\\)"));
    if (name.contains(numbered)) {
        const qsizetype open = name.lastIndexOf(QLatin1Char('('));
        const qsizetype close = name.lastIndexOf(QLatin1Char(')'));
        if (open > close)
            return name;
        const QString number = name.mid(open + 1, close - open - 1);
        bool ok = false;
        const qlonglong value = number.toLongLong(&ok);
        const qlonglong next = ok && value < std::numeric_limits<qlonglong>::max() ? value + 1 : 1;
        QString result = name;
        result.replace(QLatin1Char('(') + number + QLatin1Char(')'),
                       QLatin1Char('(') + QString::number(next) + QLatin1Char(')'));
        return result;
    }
    for (const QString& extension : extensions) {
        if (name.contains(extension)) {
            QString result = name;
            result.replace(extension, QLatin1String("(2)") + extension);
            return result;
        }
    }
    return name;
}

// For names the rule cannot change (CONF.VRC): "(2)" before the last dot, from which the numbered
// step carries on.
QString withNumberBeforeSuffix(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype at = dot > 0 ? dot : name.size();
    return name.left(at) + QLatin1String("(2)") + name.mid(at);
}

qint64 readSome(int fd, char* data, qint64 size)
{
    for (;;) {
        const ssize_t got = ::read(fd, data, size_t(size));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(size));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= put;
    }
    return true;
}

// All of source into target; false on a read or write error, or when the source ends at another
// size than it had when it was opened (it was cut or grew while it was read).
bool copyContent(QFile& in, const QString& source, QFile& out, const QString& target)
{
    const qint64 expected = in.size();
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = readSome(in.handle(), buffer.data(), buffer.size());
        if (got < 0) {
            qDebug() << " copyFileAsNew() | cannot read" << source << ":" << qt_error_string(errno);
            return false;
        }
        if (got == 0)
            break;
        if (!writeAll(out.handle(), buffer.constData(), got)) {
            qDebug() << " copyFileAsNew() | cannot write" << target << ":" << qt_error_string(errno);
            return false;
        }
        total += got;
    }
    if (total != expected) {
        qDebug() << " copyFileAsNew() | the source changed size while it was copied :" << source << expected
                 << "bytes, then" << total;
        return false;
    }
    // What the medium cannot take shows here at the latest, while the copy can still fail.
    if (::fsync(out.handle()) != 0) {
        qDebug() << " copyFileAsNew() | cannot write" << target
                 << "to its medium :" << qt_error_string(errno);
        return false;
    }
    return true;
}

} // namespace

QString findSuitableFileName(const QString& path, const QStringList& extensions)
{
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const QString folder = path.left(nameStart);
    QString name = path.mid(nameStart);
    while (isTaken(folder + name)) {
        const QString next = nextCandidate(name, extensions);
        name = next == name ? withNumberBeforeSuffix(name) : next;
    }
    return folder + name;
}

QString findSuitableName(const QString& path)
{
    static const QStringList extensions{QStringLiteral(".vrc"), QStringLiteral(".qmf"),
                                        QStringLiteral(".quf")};
    return findSuitableFileName(path, extensions);
}

QString getFileHash(const QString& path, bool followLinks)
{
    QFile file;
    if (!nativeFileSystem::openRegularFile(file, path, followLinks)) {
        qDebug() << " getFileHash() / CANNOT open : " << path;
        return QStringLiteral("none");
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file)) {
        qDebug() << " getFileHash() / CANNOT read : " << path;
        return QStringLiteral("none");
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool copyFileAsNew(const QString& source, const QString& target)
{
    QFile in;
    if (!nativeFileSystem::openRegularFile(in, source, true)) {
        qDebug() << " copyFileAsNew() | cannot open :" << source;
        return false;
    }
    // A hidden name that no listing of the program takes for one of its files.
    const QString folder = target.left(target.lastIndexOf(QLatin1Char('/')) + 1);
    QFile out;
    QString temporary;
    for (int attempt = 0; attempt < 8 && temporary.isEmpty(); ++attempt) {
        const QString candidate =
            folder + QStringLiteral(".tillvane-%1.part")
                         .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (nativeFileSystem::openFile(out, candidate, QIODevice::WriteOnly | QIODevice::NewOnly))
            temporary = candidate;
    }
    if (temporary.isEmpty()) {
        qDebug() << " copyFileAsNew() | cannot create a file in :" << folder;
        return false;
    }
    const bool copied = copyContent(in, source, out, temporary);
    out.close();
    if (copied && nativeFileSystem::renameFile(temporary, target))
        return true;
    if (copied)
        qDebug() << " copyFileAsNew() | the name was taken meanwhile :" << target;
    nativeFileSystem::removeFile(temporary);
    return false;
}
