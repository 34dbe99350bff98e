#include "workers/fileHelpers.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

namespace {

// A dangling link counts as taken: a copy must never be written through it.
bool isTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// One step of the rule; returns the path unchanged when the rule finds nothing to change.
QString nextCandidate(const QString& path)
{
    static const QRegularExpression numbered(QStringLiteral("\\([0-9]{1,3}\\)"));
    if (path.contains(numbered)) {
        const qsizetype open = path.lastIndexOf(QLatin1Char('('));
        const qsizetype close = path.lastIndexOf(QLatin1Char(')'));
        if (open > close)
            return path;
        const QString number = path.mid(open + 1, close - open - 1);
        bool ok = false;
        const qlonglong value = number.toLongLong(&ok);
        const qlonglong next = ok && value < std::numeric_limits<qlonglong>::max() ? value + 1 : 1;
        QString result = path;
        result.replace(QLatin1Char('(') + number + QLatin1Char(')'),
                       QLatin1Char('(') + QString::number(next) + QLatin1Char(')'));
        return result;
    }
    for (const QLatin1String extension :
         {QLatin1String(".vrc"), QLatin1String(".qmf"), QLatin1String(".quf")}) {
        if (path.contains(extension)) {
            QString result = path;
            result.replace(extension, QLatin1String("(2)") + extension);
            return result;
        }
    }
    return path;
}

// For paths the rule cannot change (CONF.VRC): "(2)" before the file name's last dot, from which
// the numbered step carries on.
QString withNumberBeforeSuffix(const QString& path)
{
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype at = dot > nameStart ? dot : path.size();
    return path.left(at) + QLatin1String("(2)") + path.mid(at);
}

} // namespace

QString findSuitableName(const QString& path)
{
    QString candidate = path;
    while (isTaken(candidate)) {
        const QString next = nextCandidate(candidate);
        candidate = next == candidate ? withNumberBeforeSuffix(candidate) : next;
    }
    return candidate;
}

QString getFileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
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
