#pragma once

#include "platform/platformServices.h"

#include <QObject>
#include <QPointer>

class ejectUsbDialog;

// Ejecting the stick, and leaving, in their order: a close request asks first; an eject stops
// the stick's readers and its watcher, waits for whatever still writes the stick, runs the eject
// tool and, when it ends, leaves or goes back to the drive selection. The window is reached only
// through its host, so the flow runs without one.
class ejectFlow : public QObject
{
    Q_OBJECT
public:
    // What the flow asks of the window it ejects for.
    class host
    {
    public:
        // The question, shown over the window blurred beneath it; Cancel takes the blur away.
        virtual ejectUsbDialog* openEjectQuestion() = 0;
        // Nothing found on the stick from here on starts new work there; the archive chains,
        // which only read, are stopped.
        virtual void stopStickReaders() = 0;
        // The watcher, no longer the window's; null when there is none.
        virtual QObject* takeStickWatcher() = 0;
        // A copy, an archive chain or a Solvik add still reads or writes the stick; its end
        // comes to stickWritesEnded.
        virtual bool stickBusy() const = 0;
        virtual void showEjectWait() = 0;
        // The window closes; the close request that follows is granted.
        virtual void closeWindow() = 0;
        virtual void returnToSelection() = 0;

    protected:
        virtual ~host() = default;
    };

    explicit ejectFlow(host& owner, QObject* parent = nullptr);
    // The eject tool starts through the set's tool runner.
    ejectFlow(host& owner, const platformServices& services, QObject* parent = nullptr);

    // A close request: true when the window may close, else the question is asked (once).
    bool closeRequested();
    // The question's answers: Yes ejects and leaves, No leaves at once.
    void ejectAndLeave();
    void leaveOnly();
    void leave();
    // leaveAfter: leave the program after the eject, else go back to the drive selection.
    // A second request while an eject is under way is ignored.
    void start(bool leaveAfter);
    void watcherGone();
    void startEjectTool();
    void toolEnded(int exitCode);

    bool isEjecting() const { return ejecting; }
    bool isLeaving() const { return leaving; }
    bool leavesAfterEject() const { return leaveAppAfterEject; }
    ejectUsbDialog* question() const;

public Q_SLOTS:
    void stickWritesEnded();

private:
    host& window;
    platformServices::toolStarter startTool;
    bool leaveAppAfterEject = false;
    // Set when the eject starts and never cleared: the window does not come back from it.
    bool ejecting = false;
    // Between the watcher's end and the end of the stick's writes.
    bool waitingForWrites = false;
    bool leaving = false;
    QPointer<ejectUsbDialog> ejectDialog;
};
