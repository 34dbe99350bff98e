#include "support/fakeVolumes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

void fakeVolumes::add(const QString& root, const volume& v)
{
    if (!order.contains(root))
        order << root;
    volumes.insert(root, v);
}

void fakeVolumes::remove(const QString& root)
{
    order.removeAll(root);
    volumes.remove(root);
}

bool fakeVolumes::mayBeRemovable(const QString& root) const
{
    return volumes.contains(root);
}

int fakeVolumes::driveType(const QString& root) const
{
    const auto found = volumes.constFind(root);
    return found == volumes.constEnd() ? NoRootDir : found->type;
}

bool fakeVolumes::volumeLabel(const QString& root, QString& label) const
{
    const auto found = volumes.constFind(root);
    if (found == volumes.constEnd() || !found->labelReadable)
        return false;
    label = found->label;
    return true;
}

bool fakeVolumes::volumeSpace(const QString& root, quint64& freeBytesForCaller, quint64& totalBytes) const
{
    const QString holder = rootOf(root);
    if (holder.isEmpty())
        return false;
    const volume v = volumes.value(holder);
    freeBytesForCaller = v.freeBytes;
    totalBytes = v.totalBytes;
    return true;
}

void fakeVolumes::setVolumeLabel(const QString& root, const QString& label, QObject* context,
                                 std::function<void(bool)> done)
{
    labelsSet << label;
    const auto found = volumes.find(root);
    const bool set = found != volumes.end() && found->labelSettable;
    if (set)
        found->label = label;
    QTimer::singleShot(0, context ? context : QCoreApplication::instance(),
                       [guard = QPointer<QObject>(context), hadContext = context != nullptr, done, set] {
                           if (hadContext && !guard)
                               return;
                           done(set);
                       });
}

QString fakeVolumes::deviceName(const QString& root) const
{
    const auto found = volumes.constFind(root);
    return found == volumes.constEnd() ? QStringLiteral("unknown") : found->device;
}

QString fakeVolumes::fileSystemType(const QString& path) const
{
    const QString holder = rootOf(path);
    return holder.isEmpty() ? QString() : volumes.value(holder).fileSystem;
}

QString fakeVolumes::rootOf(const QString& path) const
{
    const QString asFolder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    QString best;
    for (const QString& root : order)
        if (asFolder.startsWith(root) && root.size() > best.size())
            best = root;
    return best;
}
