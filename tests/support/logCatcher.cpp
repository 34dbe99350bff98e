#include "support/logCatcher.h"

#include <QMutex>

namespace {
// Threads log too: a stick's lane, the workers.
QMutex caughtLock;
QStringList caught;

void keep(QtMsgType, const QMessageLogContext&, const QString& message)
{
    const QMutexLocker lock(&caughtLock);
    caught << message;
}
} // namespace

logCatcher::logCatcher()
{
    {
        const QMutexLocker lock(&caughtLock);
        caught.clear();
    }
    previous = qInstallMessageHandler(keep);
}

logCatcher::~logCatcher()
{
    qInstallMessageHandler(previous);
}

QStringList logCatcher::lines() const
{
    const QMutexLocker lock(&caughtLock);
    return caught;
}

bool logCatcher::has(const QStringList& texts) const
{
    for (const QString& line : lines()) {
        bool all = true;
        for (const QString& text : texts)
            all = all && line.contains(text);
        if (all)
            return true;
    }
    return false;
}
