/*
 * Builds the scripted answers and the runners that play them out. starter() gives each start the
 * next pending answer, or a clean exit 0 once none are left, records the start and makes a runner.
 * A runner that exits ends itself one event-loop turn later: it emits exited and deletes itself. A
 * held runner waits for stop() or finish(), and a failsLater one emits couldNotStart after a turn.
 */
#include "support/fakeTools.h"

#include <QTimer>

fakeTools::answer fakeTools::exits(int exitCode, const QString& output)
{
    return answer{answer::kind::exits, exitCode, output, false};
}

fakeTools::answer fakeTools::crashes()
{
    // A crash is modelled as exit code 9 with crashed set, the same end that stop() gives a held
    // tool.
    return answer{answer::kind::exits, 9, QString(), true};
}

fakeTools::answer fakeTools::held()
{
    return answer{answer::kind::held, 0, QString(), false};
}

fakeTools::answer fakeTools::failsAtOnce()
{
    return answer{answer::kind::failsAtOnce, 0, QString(), false};
}

fakeTools::answer fakeTools::failsLater()
{
    return answer{answer::kind::failsLater, 0, QString(), false};
}

fakeTools::runner::runner(const answer& scripted, QObject* parent) : toolRunner(parent), script(scripted)
{
    switch (script.what) {
    case answer::kind::exits:
        endLater(script.exitCode, script.output, script.crashed);
        break;
    case answer::kind::failsLater:
        // Queued rather than emitted here, so the caller can connect to couldNotStart after the
        // constructor has returned.
        QTimer::singleShot(0, this, [this] { Q_EMIT couldNotStart(); });
        break;
    case answer::kind::held:
    case answer::kind::failsAtOnce:
        break;
    }
}

void fakeTools::runner::stop()
{
    stopped = true;
    // On any other runner, stop only marks it; an exiting runner already ends by itself.
    if (script.what == answer::kind::held)
        endLater(9, QString(), true);
}

void fakeTools::runner::finish(int exitCode, const QString& output, bool crash)
{
    endLater(exitCode, output, crash);
}

void fakeTools::runner::endLater(int exitCode, const QString& output, bool crash)
{
    // Only the first end counts, so finish() after stop(), or stop() on a runner that is already
    // exiting, schedules nothing more.
    if (ending)
        return;
    ending = true;
    QTimer::singleShot(0, this, [this, exitCode, output, crash] {
        hasCrashed = crash;
        Q_EMIT exited(exitCode, output);
        // deleteLater clears the start's QPointer, so a test sees made turn null once the end has
        // been told.
        deleteLater();
    });
}

platformServices::toolStarter fakeTools::starter()
{
    return [this](const QString& program, const QStringList& arguments, const QString& command,
                  bool withCommand, toolRunner::lifetime life, QObject* parent) -> toolRunner* {
        const answer next = pending.isEmpty() ? exits(0) : pending.takeFirst();
        auto* made = new runner(next, parent);
        starts << start{program, arguments, command, withCommand, life, made};
        return made;
    };
}
