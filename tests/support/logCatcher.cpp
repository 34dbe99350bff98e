/*
 * Replaces Qt's message handler while a logCatcher lives and keeps lines in one process-wide list
 * that a mutex guards, because threads log too. The constructor clears the list and sets the
 * filter before it installs the handler, and the destructor puts back the handler it replaced. Two
 * catchers alive at once share and clear the same list.
 */
#include "support/logCatcher.h"

#include <QMutex>

namespace {
// Threads log too: a stick's lane, the workers.
QMutex caughtLock;
QStringList caught;
QString kept;
QtMessageHandler passedOnTo = nullptr;

void keep(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QtMessageHandler next = nullptr;
    {
        const QMutexLocker lock(&caughtLock);
        if (kept.isEmpty() || message.contains(kept))
            caught << message;
        // The next handler is copied under the lock but called after the lock is released, so the
        // lock is never held during the earlier handler's work.
        next = passedOnTo;
    }
    if (next)
        next(type, context, message);
}

void drop(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

logCatcher::logCatcher(echo passOn, const QString& only)
{
    {
        const QMutexLocker lock(&caughtLock);
        caught.clear();
        kept = only;
    }
    previous = qInstallMessageHandler(keep);
    const QMutexLocker lock(&caughtLock);
    // Set after installing, so a line that arrives in between is kept but not echoed.
    passedOnTo = passOn == echo::on ? previous : nullptr;
}

logCatcher::~logCatcher()
{
    qInstallMessageHandler(previous);
    const QMutexLocker lock(&caughtLock);
    passedOnTo = nullptr;
}

QStringList logCatcher::lines() const
{
    const QMutexLocker lock(&caughtLock);
    return caught;
}

bool logCatcher::has(const QStringList& texts) const
{
    // lines() copies the list under the lock, so the search runs on a snapshot. With texts {"a",
    // "b"}, a line "a b" matches, but "a" and "b" on separate lines do not; an empty texts list
    // matches any line, and no lines gives false.
    for (const QString& line : lines()) {
        bool all = true;
        for (const QString& text : texts)
            all = all && line.contains(text);
        if (all)
            return true;
    }
    return false;
}

void logCatcher::dropAll()
{
    // The handler it replaces is not saved, so nothing restores it; a later catcher saves drop as
    // its previous handler and puts it back.
    qInstallMessageHandler(drop);
}
