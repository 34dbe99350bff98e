#pragma once

#include "platform/platformServices.h"
#include "platform/toolRunner.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

// Tools that run nowhere: each start is written down and answered as scripted, after an
// event-loop turn, like a process that ends at once. The answers are taken in the order of the
// starts; once they run out, a tool ends with 0.
class fakeTools
{
public:
    struct answer
    {
        enum class kind
        {
            exits,       // the end, with exitCode and output
            held,        // runs until stop(), or until the test ends it with finish()
            failsAtOnce, // failedToStart() is true as soon as the runner is made; no signal
            failsLater,  // couldNotStart after a turn
        };
        kind what = kind::exits;
        int exitCode = 0;
        QString output;
        bool crashed = false;
    };
    static answer exits(int exitCode, const QString& output = QString());
    static answer crashes();
    static answer held();
    static answer failsAtOnce();
    static answer failsLater();

    class runner : public toolRunner
    {
    public:
        runner(const answer& scripted, QObject* parent);

        qint64 processId() const override { return 0; }
        bool failedToStart() const override { return script.what == answer::kind::failsAtOnce; }
        bool crashed() const override { return hasCrashed; }
        // A held tool ends as killed: crashed, after a turn.
        void stop() override;
        // Ends a held tool after a turn, as scripted here.
        void finish(int exitCode, const QString& output = QString(), bool crash = false);

        bool stopped = false;

    private:
        void endLater(int exitCode, const QString& output, bool crash);

        answer script;
        bool hasCrashed = false;
        bool ending = false;
    };

    struct start
    {
        QString program;
        QStringList arguments;
        QString command;
        bool withCommand = false;
        toolRunner::lifetime life = toolRunner::lifetime::independent;
        // Gone once the tool has told its end.
        QPointer<runner> made;
    };

    fakeTools() = default;
    fakeTools(const fakeTools&) = delete;
    fakeTools& operator=(const fakeTools&) = delete;

    void script(const QList<answer>& answers) { pending += answers; }
    platformServices::toolStarter starter();

    QList<start> starts;

private:
    QList<answer> pending;
};
