/*
 * Picks a free file name next to a wanted path, and hashes file contents. findSuitableFileName
 * splits off the folder. It then rewrites the name by one step of the numbering rule, or inserts
 * "(2)" before the last dot when the rule changes nothing, until the path is not taken.
 * findSuitableName applies this with the three configuration extensions. getFileHash returns a
 * regular file's SHA-1 as hex, or "none".
 */
#include "workers/fileHelpers.h"

#include "app/logCategories.h"
#include "platform/nativeFileSystem.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <limits>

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
        // When the last '(' comes after the last ')', as in "x(3)(y.vrc", the step gives up and
        // the caller inserts "(2)" before the dot instead.
        if (open > close)
            return name;
        const QString number = name.mid(open + 1, close - open - 1);
        bool ok = false;
        const qlonglong value = number.toLongLong(&ok);
        // The number comes from the last brackets; text that does not parse, or the largest value,
        // restarts at 1, while "(9)" becomes "(10)".
        const qlonglong next = ok && value < std::numeric_limits<qlonglong>::max() ? value + 1 : 1;
        QString result = name;
        result.replace(QLatin1Char('(') + number + QLatin1Char(')'),
                       QLatin1Char('(') + QString::number(next) + QLatin1Char(')'));
        return result;
    }
    for (const QString& extension : extensions) {
        if (name.contains(extension)) {
            QString result = name;
            // The first listed extension found anywhere in the name is used: "CONF.vrc" becomes
            // "CONF(2).vrc", and the next round counts on to "(3)".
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
    // dot > 0 keeps a leading dot as part of the name, so ".cfg" becomes ".cfg(2)"; a name with no
    // dot gets "(2)" at its end.
    const qsizetype at = dot > 0 ? dot : name.size();
    return name.left(at) + QLatin1String("(2)") + name.mid(at);
}

} // namespace

QString findSuitableFileName(const QString& path, const QStringList& extensions)
{
    // With no slash, lastIndexOf gives -1, so the folder is empty and the whole path is the name.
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
        qCDebug(lcWorkers) << " getFileHash() / CANNOT open : " << path;
        return QStringLiteral("none");
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Both failures return "none", which is never 40 hex digits and so cannot match a real hash.
    if (!hash.addData(&file)) {
        qCDebug(lcWorkers) << " getFileHash() / CANNOT read : " << path;
        return QStringLiteral("none");
    }
    // SHA-1 gives 20 bytes, so the result is 40 lowercase hex characters.
    return QString::fromLatin1(hash.result().toHex());
}
