#pragma once

#include "platform/stickFileSystem.h"

#include <QString>
#include <QThread>

#include <atomic>

// What every file worker shares: the count of workers alive, which the program waits for at exit
// so that no thread still reads or writes the stick when the application goes; the stick's root
// as it was when the worker was made, its copies onto the stick, and the request to stop.
class fileWorkerThread : public QThread
{
    Q_OBJECT
public:
    ~fileWorkerThread() override;

    // Workers that exist: waiting to start, running, or finished and not yet deleted.
    static int liveCount();

    // Asks the worker to write nothing more on the stick: a copy under way stops between two
    // blocks and leaves nothing, a worker not yet started writes nothing, and neither reports a
    // copy. Any thread may ask, at any time; the worker still ends and is deleted as usual.
    void requestStop();
    // requestStop for every worker alive: the manager goes.
    static void stopAll();

protected:
    // Must run on the thread that owns the stick globals (the GUI thread): the root is copied here.
    explicit fileWorkerThread(QObject* parent);

    const QString& stickRoot() const { return root; }
    // True when nothing between the stick's root and path is a symbolic link, so that listing or
    // reading there stays on the stick.
    bool isLinkFreeOnStick(const QString& path) const;
    bool stopRequested() const { return stopping.load(); }
    // Every copy onto the stick (stickFileSystem::copyAsNew), stopping when a stop is asked.
    bool copyToStick(const QString& source, const QString& target) const;

private:
    QString root;
    stickFileSystem stickFiles;
    std::atomic<bool> stopping{false};
};
